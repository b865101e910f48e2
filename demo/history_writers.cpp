/*
 * Writes one planned contract at a time as rows of the payroll tables. The constructor sets up one
 * inserter per table with its column list; Write then inserts the contract row and hands the plan
 * to the methods for salaries, history, vacations and termination. Nothing is drawn here, and
 * little is worked out beyond converting dates and period codes: the values come from the plan.
 * Each row starts with the company and contract codes, which tie a contract's rows together across
 * the tables.
 */
#include "demo/history_writers.h"

#include "demo/reference_data.h"

namespace nrw::demo {
namespace {

// An absent date or text becomes an empty Variant, so open ends and missing register data need no
// special case at the inserts.
Variant Optional(const std::optional<Day>& d) { return d ? DateValue(*d) : Variant(); }
Variant Optional(const std::optional<std::string>& text) { return text ? Variant(*text) : Variant(); }

}  // namespace

// The order of each column list is the order in which the Insert calls further down give their
// values. A column added, removed or moved here needs the same change in that table's Insert.
HistoryWriters::HistoryWriters(nrw::data::Connection& db)
    : contrato_(db, "FuncContrato",
                {"CodigoEmpresa", "CodigoFuncContr", "NomeFunc", "CPF", "PIS", "NumeroCTPS", "SerieCTPS", "UFCTPS",
                 "DataNasc", "DataAdm", "DataDem", "FormaCalculo", "REGISTROINFORMAT", "LIVROREG", "FOLHALIVROREG",
                 "FICHAREG", "CodigoConselho"}),
      salario_(db, "FuncSalario",
               {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "SEQ", "ValorSal", "TipoSalario", "PercAumento",
                "CodigoMotivo", "CodigoEstrutSal", "CodigoTabSal", "DataEfeito"}),
      salarioProf_(db, "FuncSalarioProf",
                   {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "SEQFUNCSALARIO", "CodigoProfTipoAula",
                    "ValorAula"}),
      contratoProf_(db, "FuncContratoProf",
                    {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "CodigoProfTipoAula", "QtdeHoraDiurna",
                     "QtdeHoraNoturna"}),
      cargo_(db, "FuncCargo", {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "CodigoCargo", "CodigoMotivo"}),
      escala_(db, "FuncEscala", {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "CodigoEscala"}),
      local_(db, "FuncLocal", {"CodigoEmpresa", "CodigoFuncContr", "DataTransf", "CodigoEstab", "ClassifOrgan"}),
      afastamento_(db, "Afastamento", {"CodigoEmpresa", "CodigoFuncContr", "DataAfast", "CodigoSit", "DataTermino"}),
      periodo_(db, "PeriodoAquisitivo",
               {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "DataFinal", "DiasDireito", "SitPeriodo"}),
      ferias_(db, "Ferias",
              {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "DataInicialFerias", "DataFinalFerias",
               "DiasFerias", "DiasAbono", "TipoFerias"}),
      grcs_(db, "GRCS",
            {"CodigoEmpresa", "CodigoFuncContr", "CodigoPerCalculo", "CodigoSind", "TipoGRCS", "ValorContrib"}),
      estabil_(db, "FuncEstabil", {"CodigoEmpresa", "CodigoFuncContr", "DataInicial", "CodigoEstabil", "DataFinal"}),
      anotacao_(db, "FuncAnotacao", {"CodigoEmpresa", "CodigoFuncContr", "DataAnot", "CodigoAnot", "TextoAnot"}),
      rescisao_(db, "Rescisao",
                {"CodigoEmpresa", "CodigoFuncContr", "DataResc", "TipoRescisao", "DataPgtoResc", "CodigoCausa",
                 "AvisoPrevio", "DataAvPrevio", "DiasAvisoTrab", "DiasAvInden", "DiasAvReav", "InicioContagem"}),
      rescisaoGrcs_(db, "RescisaoGRCS",
                    {"CodigoEmpresa", "CodigoFuncContr", "DataResc", "TipoRescisao", "CodigoSind", "TipoGRCS",
                     "ValorContrib"}) {}

// Opens no transaction of its own: CreateDemoDatabase wraps all contracts in one, so a failed
// insert here gives up the contracts written before as well.
void HistoryWriters::Write(const ContractPlan& p) {
  const Registration& r = p.registration;
  contrato_.Insert({p.empresa, p.codigo, r.nome, r.cpf, r.pis, r.numeroCtps, r.serieCtps, r.ufCtps,
                    DateValue(r.nascimento), DateValue(r.admissao), Optional(r.demissao), r.formaCalculo,
                    r.registroInformat, Optional(r.livro), Optional(r.folha), Optional(r.ficha), r.codigoConselho});
  WriteSalaries(p);
  for (const TeacherLoad& l : p.loads)
    contratoProf_.Insert({p.empresa, p.codigo, DateValue(l.start), l.tipoAula, l.diurna, l.noturna});
  WriteHistory(p);
  WriteVacations(p);
  for (const UnionContribution& g : p.contributions)
    grcs_.Insert({p.empresa, p.codigo, PeriodCode(g.year, g.month), g.sindicato, g.tipo, g.valor});
  WriteTermination(p);
}

// Class rates repeat the date and sequence number of their salary entry. With two entries on one
// day, numbered 1 and 2, each keeps its own rates.
void HistoryWriters::WriteSalaries(const ContractPlan& p) {
  for (const SalaryEntry& e : p.salaries) {
    salario_.Insert({p.empresa, p.codigo, DateValue(e.date), e.seq, e.valor, e.tipoSalario, e.percent, e.motivo,
                     e.estrutura, e.tabela, DateValue(e.efeito)});
    for (const ClassRateEntry& rate : e.rates)
      salarioProf_.Insert({p.empresa, p.codigo, DateValue(e.date), e.seq, rate.tipoAula, rate.valor});
  }
}

// Positions, schedules and workplaces carry only a starting date, while leaves and stabilities
// have an end of their own, which may be absent.
void HistoryWriters::WriteHistory(const ContractPlan& p) {
  for (const PositionEntry& e : p.positions) cargo_.Insert({p.empresa, p.codigo, DateValue(e.date), e.cargo, e.motivo});
  for (const Change& e : p.schedules) escala_.Insert({p.empresa, p.codigo, DateValue(e.date), e.to});
  for (const WorkplaceEntry& e : p.workplaces)
    local_.Insert({p.empresa, p.codigo, DateValue(e.date), e.estab, e.unit});
  for (const Leave& l : p.leaves)
    afastamento_.Insert({p.empresa, p.codigo, DateValue(l.start), l.situacao, Optional(l.end)});
  for (const Stability& s : p.stabilities)
    estabil_.Insert({p.empresa, p.codigo, DateValue(s.start), s.codigo, Optional(s.end)});
  for (const Annotation& a : p.annotations)
    anotacao_.Insert({p.empresa, p.codigo, DateValue(a.date), a.codigo, a.text});
}

// A period with a vacation split in two gives one PeriodoAquisitivo row and two Ferias rows; a
// period with none taken gives just its own row. The Ferias rows repeat the period's start ahead
// of their own dates, which links them to it.
void HistoryWriters::WriteVacations(const ContractPlan& p) {
  for (const AcquisitionPeriod& period : p.vacations) {
    periodo_.Insert({p.empresa, p.codigo, DateValue(period.start), DateValue(period.end), period.diasDireito,
                     period.situacao});
    for (const VacationTaking& t : period.takings)
      ferias_.Insert({p.empresa, p.codigo, DateValue(period.start), DateValue(t.start), DateValue(t.end), t.dias,
                      t.abono, t.tipo});
  }
}

// Each form becomes a Rescisao row with the same date, cause and notice but its own type and
// payment date. Without a termination, forms in the plan are left unwritten.
void HistoryWriters::WriteTermination(const ContractPlan& p) {
  if (!p.termination) return;
  const Termination& t = *p.termination;
  for (const TerminationForm& form : p.terminationForms) {
    rescisao_.Insert({p.empresa, p.codigo, DateValue(t.date), form.tipo, DateValue(form.pagamento), t.causa, t.aviso,
                      Optional(t.dataAviso), t.trabalhados, t.indenizados, t.reaviso, t.inicioContagem});
    // A guide carries the type of its form, since the date is the same for all forms of the
    // contract.
    for (const TerminationGuide& g : form.guides)
      rescisaoGrcs_.Insert({p.empresa, p.codigo, DateValue(t.date), form.tipo, g.sindicato, g.tipo, g.valor});
  }
}

}  // namespace nrw::demo
