// The report run: ImprimirInterno and its set-up, which reads and checks the
// run parameters and prepares everything the employee loop needs.
#include <memory>

#include "host/data/Nutildb.h"
#include "host/data/Nutilinclusao.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/sysutils.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/run_state.h"
#include "plugin/run/section_procedure.h"
#include "plugin/sections/union_queries.h"

namespace {

constexpr const char* kMoneyMask = "TR(11,2);AR;ED;FSM,JD;MP(99.999.999.99Z,ZZ)";
constexpr const char* kCompetenceMask = "TD;FJT,SL,PL;MP(MM/CCYY);CDT=/";
constexpr const char* kAllSections = ";1;2;3;4;5;6;7;8;9;10;";
constexpr const char* kAllGuideTypes = "1;2;3;4;5";

constexpr const char* kMainFieldNames[ctps::kMainFieldCount] = {
    "REGISTROINFORMAT", "LIVROREG", "FOLHALIVROREG", "FICHAREG",
    "CodigoConselho",   "CodigoEmpresa", "CodigoFuncContr"};

}  // namespace

void TxeloORAtualizaCart::ImprimirInterno() {
  run_ = std::make_unique<ctps::RunState>();
  // The run state never outlives the call, whatever way it ends.
  struct Forget {
    std::unique_ptr<ctps::RunState>& run;
    ~Forget() { run.reset(); }
  } forget{run_};
  SetUp();
  EmployeeLoop();
}

void TxeloORAtualizaCart::SetUp() {
  ctps::RunState& run = *run_;
  TnpqPowerParam& params = Report()->GetParams();

  run.main = Report()->GetQueries(0)->GetDataQuery();
  for (int i = 0; i < ctps::kMainFieldCount; ++i)
    run.mainPositions[static_cast<size_t>(i)] = run.main->FieldByName(kMainFieldNames[i]).Index();

  run.moneyMask = kMoneyMask;
  FMascCompet = kCompetenceMask;

  run.periodStart = StrToDateDef(params.GetValues("pDataInicial"), ZeroDate);
  const TDateTime emission = params.Param("pDataEmissao").GetAsDate();
  run.periodEnd = StrToDateDef(params.GetValues("pDataFinal"), emission);
  if (run.periodStart > run.periodEnd)
    throw Exception("Data Final não pode ser menor que a Data Inicial.");

  run.selectedSections = ";" + params.GetValues("pTipoCons") + ";";
  if (run.selectedSections == "; ;") run.selectedSections = kAllSections;
  for (int n = 0; n < ctps::kSectionSlots; ++n)
    run.sectionSelected[static_cast<size_t>(n)] = ctps::ListsSection(run.selectedSections, n);

  const std::string guideTypes = params.GetValues("pTipoGRCSCHeck");
  FTipoGRCS = Trim(guideTypes).empty() ? std::string(kAllGuideTypes) : guideTypes;

  // A copies value below 1 would never meet the copy counter and the loop
  // would not end: it prints one copy.
  run.copies = StrToIntDef(params.GetValues("pNumeroCopias"), 1);
  if (run.copies < 1) run.copies = 1;

  const std::string guideTypeFilter =
      Nutilinclusao::FilterInterval({"gc.TipoGRCS"}, FTipoGRCS, {1}, false, 3);
  run.unionValuesSql = ctps::BuildUnionValuesSql(guideTypeFilter);

  run.main->First();
  run.hasRow = !run.main->Eof();
  // The section datasets are opened on the default connection.
  run.sendsAhead = Nutildb::DefaultConnection()->SendsAhead();

  run.sectionParams.reset();
  for (auto& slot : run.slots) slot.reset();
  for (auto& positions : run.positions) positions.clear();
  run.progressCount = 0;
  run.progressTotal = run.main->RecordCount();
  run.copyCounter = 1;

  PrepareTeacherData();
}
