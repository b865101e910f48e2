/*
 * Turns a contract's number into the rows of its whole history. ContractPlanner::Next seeds a
 * generator for that number, has DrawTerms settle the contract's terms from its kind, and derives
 * the registration and each history from those terms, so the rows agree with one another. The
 * helpers append to the plan they are given and draw nothing themselves. Between calls the planner
 * keeps just the running number and the last code of each company, so plans come out strictly in
 * sequence.
 */
#include "demo/contract_plan.h"

#include <algorithm>
#include <cstddef>

#include "demo/documents.h"

namespace nrw::demo {
namespace {

// The unit of the organisation chart a position works in.
std::string UnitOf(int empresa, int cargo) {
  // The company decides first, because both may employ the same position: kCarAuxLimpeza is in
  // 01.03 at the school but in 05 elsewhere.
  if (empresa == kEscola) {
    switch (cargo) {
      case kCarProfInfantil: return "01.02.001";
      case kCarProfFundamental: return "01.02.002";
      case kCarProfMedio: return "01.02.003";
      case kCarCoordenador: return "01.02";
      case kCarAuxLimpeza:
      case kCarInspetor: return "01.03";
      default: return "01.01";
    }
  }
  switch (cargo) {
    case kCarCozinheiro:
    case kCarAuxCozinha:
    case kCarNutricionista:
    case kCarSupervisor: return "02.01";
    case kCarConfeiteiro: return "02.02";
    case kCarVendedor: return "03";
    case kCarMotorista: return "04";
    case kCarManutencao:
    case kCarAuxLimpeza: return "05";
    default: return "01";
  }
}

// Contracts of even number are registered on cards, the others in books of
// a hundred sheets.
Registration RegistrationOf(const ContractTerms& c, int index, int codigo) {
  Registration r{c.nome,
                 c.cpf,
                 c.pis,
                 c.numeroCtps,
                 c.serieCtps,
                 c.ufCtps,
                 c.nascimento,
                 c.admissao,
                 std::nullopt,
                 c.formaCalculo,
                 1,
                 std::nullopt,
                 std::nullopt,
                 std::nullopt,
                 c.cargo == kCarNutricionista ? 3 : 0};
  if (c.rescisao) r.demissao = c.rescisao->date;
  if (index % 2 == 0) {
    r.ficha = ZeroPadded(codigo, 6);
  } else {
    r.registroInformat = 2;
    // One is taken off before dividing so that sheets run from 1 to 100: code 100 is book 01,
    // sheet 100, and code 101 is book 02, sheet 001.
    r.livro = ZeroPadded(1 + (codigo - 1) / 100, 2);
    r.folha = ZeroPadded(1 + (codigo - 1) % 100, 3);
  }
  return r;
}

void PlanPositions(const ContractTerms& c, ContractPlan& p) {
  p.positions.push_back({c.admissao, c.cargo, kMotAdmissao});
  if (c.promocao && c.ActiveOn(c.promocao->date))
    p.positions.push_back({c.promocao->date, c.promocao->to, c.promotionReason});

  p.schedules.push_back({c.admissao, c.escala});
  if (c.novaEscala && c.ActiveOn(c.novaEscala->date)) p.schedules.push_back({c.novaEscala->date, c.novaEscala->to});

  p.workplaces.push_back({c.admissao, c.estab, UnitOf(c.empresa, c.cargo)});
  if (c.transferencia && c.ActiveOn(c.transferencia->date)) {
    // A promotion can fall on the day of the transfer, as in kind 15, so the new workplace's unit
    // is looked up by the new position.
    const int cargo = c.promocao ? c.promocao->to : c.cargo;
    p.workplaces.push_back(
        {c.transferencia->date, c.transferencia->to, c.transferUnit ? *c.transferUnit : UnitOf(c.empresa, cargo)});
  }
}

// Leaves and notes inside the contract; notes in date order, one of a code
// a day.
void PlanEvents(const ContractTerms& c, ContractPlan& p) {
  for (const Leave& l : c.afastamentos)
    if (c.ActiveOn(l.start)) p.leaves.push_back(l);
  p.stabilities = c.estabilidades;
  std::vector<Annotation> notes = c.anotacoes;
  // The duplicate test below compares a note with the one just before it, so date order has to
  // come first.
  std::sort(notes.begin(), notes.end(), [](const Annotation& a, const Annotation& b) { return a.date < b.date; });
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (!c.ActiveOn(notes[i].date)) continue;
    if (i > 0 && notes[i].date == notes[i - 1].date && notes[i].codigo == notes[i - 1].codigo) continue;
    p.annotations.push_back(notes[i]);
  }
}

void PlanTermination(const ContractTerms& c, ContractPlan& p) {
  if (!c.rescisao) return;
  p.termination = c.rescisao;
  // Paid ten days after the dismissal, or on the Monday after a weekend: 20/11/2024 leads to
  // Saturday 30/11 and so to 02/12. The complementary form keeps its own date.
  p.terminationForms.push_back({1, NextWorkingDay(AddDays(c.rescisao->date, 10)), TerminationGuides(c, 1)});
  if (c.rescisao->complementar)
    p.terminationForms.push_back({2, *c.rescisao->complementar, TerminationGuides(c, 2)});
}

}  // namespace

ContractPlan ContractPlanner::Next() {
  const int index = index_++;
  DemoRandom rng = DemoRandom::For(seed_, static_cast<uint64_t>(index));
  ContractPlan p;
  // Contract 47 is of kind 7 in cycle 2, an even one.
  p.kind = index % kKindCount;
  p.cycle = index / kKindCount;
  const ContractTerms c = DrawTerms(ContractKinds()[static_cast<std::size_t>(p.kind)], p.cycle, rng);
  p.empresa = c.empresa;
  // The company number indexes an array of three, so it must lie between 0 and 2.
  p.codigo = ++lastCode_[static_cast<std::size_t>(c.empresa)];
  p.registration = RegistrationOf(c, index, p.codigo);
  p.salaries = SalaryHistory(c);
  p.loads = c.loads;
  PlanPositions(c, p);
  PlanEvents(c, p);
  p.vacations = VacationHistory(c);
  p.contributions = UnionContributions(c);
  PlanTermination(c, p);
  return p;
}

std::vector<ContractPlan> PlanContracts(uint64_t seed, int contracts) {
  ContractPlanner planner(seed);
  std::vector<ContractPlan> plans;
  for (int i = 0; i < contracts; ++i) plans.push_back(planner.Next());
  return plans;
}

}  // namespace nrw::demo
