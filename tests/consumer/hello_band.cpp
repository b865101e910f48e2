// The smallest report plug-in: its class prints the report's first band
// (number 8, the employee's header) once, for the first contract.
#include <string>

#include "host/report/base_dll.h"

namespace {

class THelloBand : public TnrwBaseDll {
 public:
  using TnrwBaseDll::TnrwBaseDll;
  void ImprimirInterno() override { RepPrintSection(8); }
  static std::string Versao() { return "[versao: 0.0.1]"; }
};

// Has the signature the class record's Create field needs. The object comes from new, and nothing
// in this function keeps hold of it.
TnrwBaseDll* CreateHelloBand(TnrwReport* report) { return new THelloBand(report); }

const TnrwBaseDllClass kHelloBandClass{.className = "THelloBand",
                                       .Versao = &THelloBand::Versao,
                                       .Create = &CreateHelloBand,
                                       .methods = {},
                                       .parent = &TnrwBaseDll::ClassInfo()};

}  // namespace

// C linkage keeps the symbol's name unmangled, so a lookup by the plain text finds it; default
// visibility exports it even when the build hides symbols.
extern "C" __attribute__((visibility("default"))) void Imprimir(TObject* report) {
  // The cast gives null for a null pointer as well as for an object of another type, so both end
  // in the exception below.
  auto* nrwReport = dynamic_cast<TnrwReport*>(report);
  if (nrwReport == nullptr) throw Exception("Imprimir: o objeto não é um relatório.");
  THelloBand instance(nrwReport);
  instance.ImprimirInterno();
}

extern "C" __attribute__((visibility("default"))) const TnrwBaseDllClass* ClassDll() { return &kHelloBandClass; }
