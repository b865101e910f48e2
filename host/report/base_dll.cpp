/*
 * Gives report plug-ins a base object that borrows a report, remembers its first query's dataset
 * and answers the host's hooks with nothing until a plug-in overrides them. RepPrintSection and
 * RepParam go straight to the report without testing the pointer.
 */
#include "host/report/base_dll.h"

#include <atomic>

namespace {

// Raised in the constructor and lowered in the destructor, so objects of derived classes count
// too; atomic, so threads cannot lose an update.
std::atomic<int> liveInstances{0};

TnrwBaseDll* CreateBase(TnrwReport* report) { return new TnrwBaseDll(report); }

}  // namespace

// The dataset is looked up only here: a query added to the report later does not change it.
TnrwBaseDll::TnrwBaseDll(TnrwReport* report)
    : report_(report),
      mainDataSet_(report != nullptr && report->QueryCount() > 0 ? report->GetQueries(0)->GetDataQuery()
                                                                 : nullptr) {
  ++liveInstances;
}

TnrwBaseDll::~TnrwBaseDll() { --liveInstances; }

int TnrwBaseDll::LiveCount() { return liveInstances.load(); }

const TnrwBaseDllClass& TnrwBaseDll::ClassInfo() {
  // Built on the first call; later calls return the same object.
  static const TnrwBaseDllClass info{
      .className = "TnrwBaseDll", .Versao = &TnrwBaseDll::Versao, .Create = &CreateBase, .methods = {}, .parent = nullptr};
  return info;
}

std::string TnrwBaseDll::Versao() { return ""; }

// The host calls these around its own work (banding, configuration
// windows); a command-line host has none of it, so they do nothing unless a
// plug-in overrides them.
void TnrwBaseDll::CriarListaSectionsParaZebrar() {}
void TnrwBaseDll::CriarListaSectionsTrocaCor() {}
TnDMReport* TnrwBaseDll::RepInterno() { return nullptr; }
void TnrwBaseDll::ImprimirInterno() {}
void TnrwBaseDll::DoParamChange(TObject*, TnpqParamItem*) {}
void TnrwBaseDll::DoParamEnter(TObject*, TnpqParamItem*) {}
void TnrwBaseDll::DoParamExit(TObject*, TnpqParamItem*) {}
void TnrwBaseDll::DoZebradoBeforeSection(TObject*, int) {}
void TnrwBaseDll::DepoisConfigurar(TObject*) {}
void TnrwBaseDll::AntesConfigurar(TObject*) {}

void TnrwBaseDll::RepPrintSection(int band) { report_->RepPrintSection(band); }

std::string TnrwBaseDll::RepParam(const std::string& name) const { return report_->GetParams().GetValues(name); }
