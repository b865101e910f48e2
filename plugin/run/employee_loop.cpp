// The employee loop: one work-card record per contract and copy, progress
// and cancel after each contract, and the clean-up that releases every
// dataset of the run however the loop ends.
#include "host/data/Nutildb.h"
#include "host/sysutils/date_time.h"
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/run_state.h"

void TxeloORAtualizaCart::EmployeeLoop() {
  ctps::RunState& run = *run_;
  struct CleanUpOnExit {
    TxeloORAtualizaCart& self;
    ~CleanUpOnExit() { self.CleanUp(); }
  } cleanUp{*this};

  while (run.hasRow) {
    PrintWorkCardRecord();
    if (run.copyCounter == run.copies) {
      ++run.progressCount;
      if (Report()->CSLShowProgress(run.progressCount, run.progressTotal)) break;
      run.copyCounter = 0;
      run.main->Next();
    }
    ++run.copyCounter;
    run.hasRow = !run.main->Eof();
  }
}

void TxeloORAtualizaCart::PrintWorkCardRecord() {
  ctps::RunState& run = *run_;
  TnpqPowerParam& params = Report()->GetParams();
  TDataSet& main = *run.main;
  const auto field = [&](ctps::MainField f) -> TField& {
    return main.Fields(run.mainPositions[static_cast<size_t>(f)]);
  };

  // Found by name at the first card, where they are first read, and by
  // position from then on.
  if (run.admissionPosition < 0) run.admissionPosition = main.FieldByName("DataAdm").Index();
  const std::string startText = params.GetValues("pDataInicial");
  const TDateTime admission = main.Fields(run.admissionPosition).AsDateTime();
  SetValue("RDataInicial", StrToDateDef(startText, ZeroDate) < admission ? std::string("Admissão") : startText);

  const std::string endText = params.GetValues("pDataFinal");
  if (run.dismissalPosition < 0) run.dismissalPosition = main.FieldByName("DataDem").Index();
  const TField& dismissalField = main.Fields(run.dismissalPosition);
  const TDateTime dismissal = dismissalField.AsDateTime();
  if (StrToDateDef(endText, ZeroDate) < dismissal || dismissal <= ZeroDate)
    SetValue("RDataFinal", endText);
  else
    SetValue("RDataFinal", dismissalField.AsString());

  run.company = field(ctps::kCodigoEmpresa).AsInteger();
  run.contract = field(ctps::kCodigoFuncContr).AsInteger();

  Report()->SetPageNo(0);

  if (field(ctps::kRegistroInformat).AsInteger() == 1)
    SetValue("RMatricula", "Ficha " + field(ctps::kFichaReg).AsString());
  else
    SetValue("RMatricula", "Livro " + field(ctps::kLivroReg).AsString() + " - Folha " +
                               field(ctps::kFolhaLivroReg).AsString());

  if (!run.sectionParams) {
    run.sectionParams = std::make_unique<TParams>();
    run.sectionParams->CreateParam(TFieldType::ftInteger, "CodigoEmpresa", TParamType::ptInput)
        .SetAsInteger(run.company);
    run.sectionParams->CreateParam(TFieldType::ftInteger, "CodigoFuncContr", TParamType::ptInput)
        .SetAsInteger(run.contract);
    run.sectionParams->CreateParam(TFieldType::ftInteger, "pCodigoConselho", TParamType::ptInput)
        .SetAsInteger(field(ctps::kCodigoConselho).AsInteger());
    // Declared whole-number, given the text of the guide types: it is bound
    // only by a query that names it.
    run.sectionParams->CreateParam(TFieldType::ftInteger, "TipoGRCS", TParamType::ptInput)
        .SetAsString(FTipoGRCS);
  } else {
    run.sectionParams->Items(0).SetAsInteger(run.company);
    run.sectionParams->Items(1).SetAsInteger(run.contract);
    run.sectionParams->Items(2).SetAsInteger(field(ctps::kCodigoConselho).AsInteger());
  }
  SendCardQueriesAhead();

  RepPrintSection(ctps::band::kEmployeeHeader);

  PrintSalaryHistory();
  PrintLeaves();
  PrintVacations();
  PrintUnionSection();
  PrintPositions();
  PrintWorkSchedules();
  PrintWorkplaces();
  PrintStabilityPeriods();
  PrintAnnotations();
  PrintTermination();

  RepPrintSection(ctps::band::kCardClosing);
  Report()->SetCSLIsPageEnd(true);
}

// The refreshes the sections below will make of the datasets the run already
// holds, sent to the database together before the first is read: on a server
// they then share one round trip instead of one each. Only those made with
// these very values for this card: one sent and never read costs the server
// a query for nothing, and a refresh not sent runs on its own when made.
void TxeloORAtualizaCart::SendCardQueriesAhead() {
  ctps::RunState& run = *run_;
  if (!run.sendsAhead) return;
  const auto send = [&run, this](int n) {
    const auto& slot = run.slots[static_cast<size_t>(n)];
    if (slot && IsSectionSelected(n)) Nutildb::AnteciparSQL(slot.get(), run.sectionParams.get());
  };
  // A teacher's salaries and schedules print from the teacher data.
  const bool teacher = (IsSectionSelected(1) || IsSectionSelected(6)) && TakesTeacherVariant();
  const std::vector<Variant> codes{Variant(run.company), Variant(run.contract)};
  // In the order the sections read them; the vacation list, the payroll's,
  // is run where it is read.
  if (!teacher) send(1);
  send(2);
  send(4);
  if (run.unionGuide && IsSectionSelected(4)) Nutildb::AnteciparSQL(run.unionGuide.get(), codes);
  send(5);
  if (!teacher) send(6);
  send(7);
  send(8);
  send(9);
  const auto& termination = run.slots[11];
  if (termination && PrintsTermination()) Nutildb::AnteciparSQL(termination.get(), codes);
}

void TxeloORAtualizaCart::CleanUp() {
  Nutildb::DestruirSQL(FCurFuncContratoProf);
  Nutildb::DestruirSQL(FCurFuncContratoProfSalario);
  Nutildb::DestruirSQL(FCurFuncContratoProfEscala);
  if (!run_) return;
  run_->sectionParams.reset();
  for (auto& slot : run_->slots) Nutildb::DestruirSQL(slot);
  Nutildb::DestruirSQL(run_->unionGuide);
}
