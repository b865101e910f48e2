/*
 * Turns one kind and a cycle number into a contract's terms and answers salary questions from
 * them. DrawTerms fills one ContractTerms in three stages: the kind's particulars, chance
 * incidents, then the person, with a seed for the histories drawn before the last. The stages
 * share one generator, so adding, dropping or moving a draw changes what the contract draws after
 * it. Later stages also read what earlier ones set, such as admission, sex, position and salary
 * type.
 */
#include "demo/contract_terms.h"

#include <span>

#include "demo/documents.h"
#include "demo/employee_names.h"
#include "demo/pay_rules.h"

namespace nrw::demo {
namespace {

// Repeated entries weight the draw: SP comes up five times in ten, MG twice.
constexpr const char* kUfs[] = {"SP", "SP", "SP", "SP", "SP", "MG", "RJ", "PR", "BA", "MG"};

// A working day of `year` in the months given. The day is drawn before the
// month.
Day InYear(DemoRandom& rng, int year, int firstMonth, int lastMonth) {
  // 28 is a day that every month has. The draws stand in separate statements because C++ leaves
  // the evaluation order of function arguments open.
  const int day = rng.Between(1, 28);
  const int month = rng.Between(firstMonth, lastMonth);
  return NextWorkingDay(MakeDay(year, month, day));
}

Day DrawAdmission(const KindAdmission& a, DemoRandom& rng) {
  if (a.on) return NextWorkingDay(*a.on);
  const int year = a.firstYear == a.lastYear ? a.firstYear : rng.Between(a.firstYear, a.lastYear);
  return InYear(rng, year, a.firstMonth, a.lastMonth);
}

Day Resolve(const KindDay& d, Day admissao, DemoRandom& rng) {
  const Day base = d.fromAdmission ? admissao : d.base;
  const int offset = d.firstOffset == d.lastOffset ? d.firstOffset : rng.Between(d.firstOffset, d.lastOffset);
  const Day day = AddDays(base, offset);
  return d.workingDay ? NextWorkingDay(day) : day;
}

// For cycle 3, Even gives true == false and fails; a value that is neither Both nor Even gives
// false == false and passes.
bool InCycle(Cycles cycles, int cycle) {
  return cycles == Cycles::Both || (cycles == Cycles::Even) == (cycle % 2 == 0);
}

std::optional<Change> ChangeOf(const std::optional<KindChange>& change, int cycle) {
  if (!change) return std::nullopt;
  return Change{change->date, change->to.Of(cycle)};
}

Termination DrawTermination(const KindTermination& t, Day admissao, DemoRandom& rng) {
  const Day date = Resolve(t.date, admissao, rng);
  // A plain difference of calendar years: an admission in 2020 and a period starting in 2024 make
  // 4, so a reavisoPerYear of 3 adds 12.
  const int years = YearOf(kPeriodFirstDay) - YearOf(admissao);
  std::optional<Day> aviso;
  if (t.noticeDaysBefore) aviso = AddDays(date, -*t.noticeDaysBefore);
  std::optional<Day> complementar;
  if (t.complementaryAfter) complementar = NextWorkingDay(AddDays(date, *t.complementaryAfter));
  return {date, t.causa, t.aviso, aviso, t.trabalhados, t.indenizados,
          t.reaviso + t.reavisoPerYear * years, t.inicioContagem, complementar};
}

// The union of the position, unless the kind names another.
int UnionOf(const ContractTerms& c, const ContractKind& kind) {
  // The tests run from special to general, so a teacher gets the teachers' union whatever the
  // company. Company, position and calculation form must be set before the call.
  if (kind.sindicato) return *kind.sindicato;
  if (c.Teacher()) return kSindProfessores;
  if (c.empresa == kEscola) return kSindAuxiliaresEscolares;
  if (c.cargo == kCarManutencao || c.cargo == kCarAuxLimpeza) return kSindAsseio;
  return kSindRefeicoes;
}

// The kind's own particulars, with the dates it leaves to chance drawn.
// The order of the draws (the chances, the admission, the termination, the
// leaves, then sex and establishment) is part of what a seed makes.
void DrawKind(ContractTerms& c, const ContractKind& kind, int cycle, DemoRandom& rng) {
  // Both chances are drawn for every kind, also where the kind settles them.
  c.associado = rng.Chance(30) || kind.associado;
  // The draw stands left of ||: on the right, a true setting of the kind would short-circuit it
  // and shift the later draws.
  c.autorizaContribuicao = rng.Chance(20) || kind.autorizaContribuicao;
  c.empresa = kind.empresa.Of(cycle);
  c.formaCalculo = kind.formaCalculo;
  c.tipoSalario = kind.tipoSalario;
  c.cargo = kind.cargo.Of(cycle);
  c.escala = kind.escala;
  // Set ahead of the loads, termination, leaves and notes, whose dates may be counted from it.
  c.admissao = DrawAdmission(kind.admission, rng);
  for (const KindLoad& l : kind.loads)
    c.loads.push_back({Resolve(l.start, c.admissao, rng), l.tipoAula, l.diurna, l.noturna});
  c.teacherRates = kind.teacherRates;
  c.promocao = ChangeOf(kind.promocao, cycle);
  c.promotionReason = kind.promotionReason;
  c.novaEscala = ChangeOf(kind.novaEscala, cycle);
  c.transferencia = ChangeOf(kind.transferencia, cycle);
  if (kind.transferUnit) c.transferUnit = kind.transferUnit;
  c.merito = kind.merito;
  c.enquadramento = kind.enquadramento;
  c.correctedAgreement = kind.correctedAgreement;
  c.ferias = kind.ferias;
  c.vacationParts = kind.vacationParts.Of(cycle);
  c.novoSindicato = ChangeOf(kind.novoSindicato, cycle);
  if (const auto& t = kind.rescisao.Of(cycle)) c.rescisao = DrawTermination(*t, c.admissao, rng);
  for (const KindLeave& l : kind.afastamentos) {
    if (!InCycle(l.cycles, cycle)) continue;
    const Day start = Resolve(l.start, c.admissao, rng);
    std::optional<Day> end;
    if (l.end) end = Resolve(*l.end, c.admissao, rng);
    c.afastamentos.push_back({start, l.situacao, end});
  }
  for (const KindStability& s : kind.estabilidades)
    if (InCycle(s.cycles, cycle)) c.estabilidades.push_back({s.start, s.codigo, s.end});
  for (const KindAnnotation& a : kind.anotacoes)
    c.anotacoes.push_back({Resolve(a.date, c.admissao, rng), a.codigo, a.text});

  c.feminino = kind.feminino ? *kind.feminino : rng.Chance(55);
  c.sindicato = UnionOf(c, kind);
  c.estab = c.empresa == kEscola ? rng.Between(1, 2) : (rng.Chance(70) ? 1 : 3);
  // A transfer must lead somewhere else: drawn at 1 with a transfer to 1, the contract starts at 3
  // instead.
  if (c.transferencia && c.transferencia->to == c.estab) c.estab = c.estab == 1 ? 3 : 1;
}

// Leaves and notes that a contract of any kind may have.
void DrawIncidents(ContractTerms& c, DemoRandom& rng) {
  // The chance is drawn before the dismissal is tested, so a dismissed contract without leaves
  // still uses up that number but gets no leave.
  if (c.afastamentos.empty() && rng.Chance(12) && !c.rescisao) {
    const Day start = InYear(rng, 2024, 1, 11);
    c.afastamentos.push_back({start, kSitDoenca, AddDays(start, rng.Between(16, 45))});
  }
  if (rng.Chance(15))
    c.anotacoes.push_back({InYear(rng, 2024, 1, 12), kAnotObservacao,
                           "Atualização de endereço e dados bancários conforme documentos apresentados."});
}

// Birth, salary and documents of the person. The parts of the birth date
// are drawn day first, age last.
void DrawPerson(ContractTerms& c, DemoRandom& rng) {
  c.nome = DrawName(rng, c.feminino);
  const int day = rng.Between(1, 28);
  const int month = rng.Between(1, 12);
  const int age = rng.Between(18, 48);
  c.nascimento = MakeDay(YearOf(c.admissao) - age, month, day);

  double base = PositionSalary(c.cargo) * (0.95 + rng.Between(0, 15) / 100.0);
  // Types 4 and 5 keep a 30th and a 220th of the month, the factors MonthlyBase multiplies by: for
  // type 4, 3000 is stored as 100 and comes back as 3000.
  if (c.tipoSalario == 4) base /= 30.0;
  if (c.tipoSalario == 5) base /= 220.0;
  if (c.tipoSalario == 6) base = 2.35 + rng.Between(0, 40) / 100.0;  // per piece
  c.salario2024 = base;

  c.cpf = FormatCpf(rng.Next());
  // The digital work card is numbered by the CPF: contracts admitted from
  // 2020 on carry it.
  if (YearOf(c.admissao) >= 2020) {
    // The CPF text has dots and a dash, so its 11 digits are gathered first: 123.456.789-09 gives
    // number 1234567 and series 8909.
    std::string digits;
    for (char ch : c.cpf)
      if (ch >= '0' && ch <= '9') digits += ch;
    c.numeroCtps = digits.substr(0, 7);
    c.serieCtps = digits.substr(7, 4);
  } else {
    c.numeroCtps = ZeroPadded(rng.Between(1000, 9999999), 7);
    c.serieCtps = ZeroPadded(rng.Between(1, 999), 4);
  }
  c.pis = FormatPis(1000000000ULL + rng.Next() % 2000000000ULL);
  c.ufCtps = rng.Pick(std::span<const char* const>(kUfs));
}

}  // namespace

// Divides out one raise for each year after the day's, so a day in 2022 loses those of 2023 and
// 2024.
double ContractTerms::SalaryOn(Day d) const {
  double value = salario2024;
  for (int year = YearOf(d) + 1; year <= 2024; ++year) value /= 1.0 + CollectiveRaise(year) / 100.0;
  // Within 2024 the raise counts from the company's base month; from then on the stored value is
  // returned as it is.
  if (YearOf(d) == 2024 && MonthOf(d) < BaseMonth(empresa)) value /= 1.0 + CollectiveRaise(2024) / 100.0;
  return value;
}

double ContractTerms::MonthlyBase(Day d) const {
  const double s = SalaryOn(d);
  switch (tipoSalario) {
    case 4: return s * 30.0;
    case 5: return s * 220.0;
    case 6: return s * 900.0;
    default: return s;
  }
}

ContractTerms DrawTerms(const ContractKind& kind, int cycle, DemoRandom& rng) {
  ContractTerms c;
  DrawKind(c, kind, cycle, rng);
  DrawIncidents(c, rng);
  // Taken before DrawPerson, so changing how the person is drawn leaves this seed alone.
  c.seed = rng.Next();
  DrawPerson(c, rng);
  return c;
}

}  // namespace nrw::demo
