#include "plugin/nrwBaseDllReg.h"

#include <cstdint>
#include <memory>

const TnrwBaseDllClass* FClassDll = nullptr;

void Imprimir(TObject* report) {
  auto* nrwReport = dynamic_cast<TnrwReport*>(report);
  if (nrwReport == nullptr)
    // Eight digits at least; a 64-bit address that needs more is written in
    // full, since a cut one would name another object.
    throw Exception("Erro: Endereço: " + IntToHex(reinterpret_cast<std::uintptr_t>(report), 8) +
                    " nao é de relatório.");
  if (FClassDll == nullptr) throw Exception("FClassDll está nil.");
  const std::unique_ptr<TnrwBaseDll> instance(FClassDll->Create(nrwReport));
  instance->ImprimirInterno();
}

const TnrwBaseDllClass* ClassDll() { return FClassDll; }
