// Teacher data: the contracts, class-type rates and class hours of every
// teacher the run covers, loaded once and reached by key afterwards.
#include "host/data/Nutil.h"
#include "host/data/Nutildb.h"
#include "host/data/Nutilinclusao.h"
#include "host/sysutils/format_float.h"
#include "host/sysutils/sysutils.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/run_state.h"
#include "plugin/run/section_procedure.h"
#include "plugin/teacher/teacher_queries.h"

// Loads three teacher datasets through one shared filter and one index step, then serves them card
// by card. TakesTeacherVariant looks up the main dataset's current contract among the teacher
// contracts, and PrintTeacherTable narrows that same dataset and one detail dataset by key ranges
// to print the rows. These later steps dereference the datasets without a test, so
// PrepareTeacherData must have run before them.
void TxeloORAtualizaCart::PrepareTeacherData() {
  // The loop's clean-up covers these only once the loop has begun: a later
  // query that fails must not leave the earlier ones open.
  struct ReleaseOnFailure {
    // A struct local to a member function may reach the private datasets, which is why the guard
    // can hold the report itself.
    TxeloORAtualizaCart& self;
    bool done = false;
    ~ReleaseOnFailure() {
      if (done) return;
      Nutildb::DestruirSQL(self.FCurFuncContratoProf);
      Nutildb::DestruirSQL(self.FCurFuncContratoProfSalario);
      Nutildb::DestruirSQL(self.FCurFuncContratoProfEscala);
    }
  } guard{*this};
  OpenTeacherContracts();
  OpenTeacherSalaries();
  OpenTeacherSchedules();
  // Reached only when all three queries opened; from here on the guard leaves the datasets alone.
  guard.done = true;
}

void TxeloORAtualizaCart::OpenTeacherContracts() {
  OpenTeacherDataSet(FCurFuncContratoProf, ctps::kTeacherContractsSql, ctps::kTeacherContractsKey);
}

void TxeloORAtualizaCart::OpenTeacherSalaries() {
  OpenTeacherDataSet(FCurFuncContratoProfSalario, ctps::kTeacherSalariesSql, ctps::kTeacherRowsKey);
}

void TxeloORAtualizaCart::OpenTeacherSchedules() {
  OpenTeacherDataSet(FCurFuncContratoProfEscala, ctps::kTeacherSchedulesSql, ctps::kTeacherRowsKey);
}

// The result lands behind a condition that each template already has, so the date bounds start
// with And. A blank date parameter adds nothing: with only pDataInicial filled, the admission date
// has a lower bound and no upper one.
std::string TxeloORAtualizaCart::TeacherFilter() {
  const std::string companies = Nutildb::EmpresasGrupoCalculo(
      StrToIntDef(RepParam("pCodigoGrupoProc"), 0), Trim(RepParam("pCodigoEmpresa")), true);
  std::string filter = Nutilinclusao::FilterInterval({"FC.CodigoEmpresa"}, companies, {1}, true, 0);
  filter += Nutilinclusao::FilterInterval({"FC.CodigoFuncContr"}, Trim(RepParam("pCodigoFuncContr")), {1},
                                          true, 0);
  // The bounds apply to the admission date of the contract, not to the
  // dates of the rates or hours.
  const auto bound = [this](const char* name, const char* comparison) -> std::string {
    const TnpqParamItem& item = Report()->GetParams().Param(name);
    if (Trim(item.GetAsString()).empty()) return "";
    return comparison + Nutil::ValorParaSQL(Variant::FromDate(item.GetAsDate()), TFieldType::ftDate);
  };
  filter += bound("pDataInicial", " And  FC.DataAdm >= ");
  filter += bound("pDataFinal", " And  FC.DataAdm <= ");
  return filter;
}

// The index set last is what FindKey and SetRange match their values against, field by field, so
// callers must pass values in the order of keyFieldNames.
void TxeloORAtualizaCart::OpenTeacherDataSet(std::unique_ptr<TDataSet>& target, const char* queryTemplate,
                                             const char* keyFieldNames) {
  const std::string sql = ctps::FormatQueryText(queryTemplate, TeacherFilter());
  target = Nutildb::ExecutarSQL(sql, nullptr, true, false, -1, "", nullptr, true);
  Nutildb::CDS(target.get()).SetIndexFieldNames(keyFieldNames);
}

bool TxeloORAtualizaCart::LocateTeacherContract() {
  TDataSet* main = MainDataSet();
  const int64_t company = main->FieldByName("CodigoEmpresa").AsInteger();
  const int64_t contract = main->FieldByName("CodigoFuncContr").AsInteger();
  return Nutildb::CDS(FCurFuncContratoProf.get()).FindKey({Variant(company), Variant(contract)});
}

bool TxeloORAtualizaCart::TakesTeacherVariant() {
  // The parameter counts by its presence, not its value, and without it the lookup is skipped.
  return Report()->GetParams().ParamUnCheck("pRelatorioProfessor") != nullptr && LocateTeacherContract();
}

void TxeloORAtualizaCart::SetTeacherRowValues(TDataSet& row, bool salaries) {
  SetValue("C1", FormatDateTime("dd/mm/yyyy", row.FieldByName("DataInicial").AsDateTime()));
  SetValue("C2", row.FieldByName("DescrProfTipoAula").AsString());
  if (salaries) {
    SetValue("C3", FormatFloat("R$ ##,###,###,##0.00", row.FieldByName("ValorAula").AsFloat()));
    SetValue("C5", std::to_string(row.FieldByName("CodigoMotivo").AsInteger()));
    SetValue("C6", row.FieldByName("DescrMotivo").AsString());
    SetValue("C9", row.FieldByName("DataEfeito").AsString().substr(0, 10));
  } else {
    // The quantity goes in as minutes, so 150 stands for two and a half hours, and the text labels
    // it as weekly.
    SetValue("C3", Nutil::ConverteMinutoEmHoraStr(static_cast<double>(row.FieldByName("QtdeHoraDiaria").AsInteger()),
                                                  false, "%hh:%mm", false) +
                       " por Semana");
    // An hours row has no fourth value; blanking C4 keeps text set by an earlier section from
    // printing here.
    SetValue("C4", "");
  }
}

void TxeloORAtualizaCart::PrintTeacherTable(int headerBand, int rowBand, TDataSet* rows, bool salaries) {
  TnrwReport& report = *Report();
  TDataSet* main = MainDataSet();
  const Variant company(main->FieldByName("CodigoEmpresa").AsInteger());
  const Variant contract(main->FieldByName("CodigoFuncContr").AsInteger());
  TnClientDataSet& contracts = Nutildb::CDS(FCurFuncContratoProf.get());
  TnClientDataSet& detail = Nutildb::CDS(rows);
  // Equal bounds on the first two key fields select every row of one contract, whatever its date
  // or class type, still sorted by those remaining fields.
  const auto restrictDetail = [&] {
    const Variant rowCompany(contracts.FieldByName("CodigoEmpresa").AsInteger());
    const Variant rowContract(contracts.FieldByName("CodigoFuncContr").AsInteger());
    detail.SetRange({rowCompany, rowContract}, {rowCompany, rowContract});
  };

  // The engine answers the page-fit question with the row as it will print
  // (a long reason wraps), so the first row's values are set before asking;
  // the header band shows no row value, so it prints the same.
  contracts.SetRange({company, contract}, {company, contract});
  // With no contract or no detail row there is nothing to preview, and the header still prints.
  if (!contracts.Eof()) {
    restrictDetail();
    if (!detail.Eof()) SetTeacherRowValues(detail, salaries);
  }
  if (!report.CanPrintSection({headerBand, 1})) report.SetCSLIsPageEnd(true);
  report.RepPrintSection(headerBand);

  for (; !contracts.Eof(); contracts.Next()) {
    // Restricting again is needed for each contract; for the first it repeats the range of the
    // preview, which did not advance the detail.
    restrictDetail();
    for (; !detail.Eof(); detail.Next()) {
      SetTeacherRowValues(detail, salaries);
      report.RepPrintSection(rowBand);
    }
    detail.CancelRange();
  }
  // Lifted so that the next card's lookup searches all the teacher contracts, not just this one.
  contracts.CancelRange();
}
