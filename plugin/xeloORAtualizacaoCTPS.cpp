// The library's main module: the report class's frame (construction,
// version, class metadata, parameter handlers) and its registration when the
// library loads. The run itself lives in run/, teacher/ and sections/.
#include "plugin/xeloORAtualizacaoCTPS.h"

#include "plugin/nrwBaseDllReg.h"
#include "plugin/run/run_state.h"

namespace {

TnrwBaseDll* CreateReport(TnrwReport* report) { return new TxeloORAtualizaCart(report); }

std::vector<TMethodParamInfo> ParamHandlerParams() { return {{"Sender", "TObject"}, {"_AParam", "TnpqParamItem"}}; }

}  // namespace

TxeloORAtualizaCart::TxeloORAtualizaCart(TnrwReport* report) : TnrwBaseDll(report) {}

TxeloORAtualizaCart::~TxeloORAtualizaCart() = default;

std::string TxeloORAtualizaCart::Versao() { return "[versao: 1.1.4.0]"; }

const TnrwBaseDllClass& TxeloORAtualizaCart::ClassInfo() {
  static const TnrwBaseDllClass info{
      .className = "TxeloORAtualizaCart",
      .Versao = &TxeloORAtualizaCart::Versao,
      .Create = &CreateReport,
      .methods =
          {
              {.name = "Versao", .params = {}, .result = "string"},
              {.name = "ImprimirInterno", .params = {}, .result = ""},
              {.name = "DoParamChange", .params = ParamHandlerParams(), .result = ""},
              {.name = "DoParamEnter", .params = ParamHandlerParams(), .result = ""},
              {.name = "DoParamExit", .params = ParamHandlerParams(), .result = ""},
          },
      .parent = &TnrwBaseDll::ClassInfo()};
  return info;
}

// The report has no parameter that reacts to editing: the host's parameter
// window calls these, and nothing is to be done.
void TxeloORAtualizaCart::DoParamChange(TObject*, TnpqParamItem*) {}
void TxeloORAtualizaCart::DoParamEnter(TObject*, TnpqParamItem*) {}
void TxeloORAtualizaCart::DoParamExit(TObject*, TnpqParamItem*) {}

// The library's start-up: register the report class. FClassDll is a
// constant-initialised pointer, so this runs after it whatever the order of
// the library's units.
// The build names this symbol as needed (plugin/CMakeLists.txt), so a
// program that links the plug-in's code statically, as the tests do, keeps
// this unit and with it the registration.
extern "C" const bool ctps_report_class_registered;
const bool ctps_report_class_registered = (FClassDll = &TxeloORAtualizaCart::ClassInfo(), true);
