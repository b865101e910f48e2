// The plan of the demo's contracts: for each contract, the rows its
// registration (FuncContrato) and every history table get, in the order
// they are written. Made from the seed alone, without a database; the
// history writers put a plan into the tables.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "demo/contract_terms.h"
#include "demo/salary_history.h"
#include "demo/union_contributions.h"
#include "demo/vacation_history.h"

namespace nrw::demo {

// The FuncContrato row. A contract is registered on a card (FICHAREG) or
// in a book (LIVROREG, FOLHALIVROREG).
struct Registration {
  std::string nome, cpf, pis;
  std::string numeroCtps, serieCtps, ufCtps;
  Day nascimento;
  Day admissao;
  std::optional<Day> demissao;
  int formaCalculo;
  int registroInformat;  // 1 card, 2 book
  std::optional<std::string> livro, folha, ficha;
  int codigoConselho;
  bool operator==(const Registration&) const = default;
};

struct PositionEntry {
  Day date;
  int cargo;
  int motivo;
  bool operator==(const PositionEntry&) const = default;
};

struct WorkplaceEntry {
  Day date;
  int estab;
  std::string unit;  // ClassifOrgan
  bool operator==(const WorkplaceEntry&) const = default;
};

// One Rescisao row with the union guides it withholds.
struct TerminationForm {
  int tipo;  // 1 the termination, 2 a complementary one paid later
  Day pagamento;
  std::vector<TerminationGuide> guides;
  bool operator==(const TerminationForm&) const = default;
};

struct ContractPlan {
  int kind = 0;   // its row in ContractKinds()
  int cycle = 0;  // its number divided by kKindCount
  int empresa = kEscola;
  int codigo = 0;  // numbered from 1 in each company
  Registration registration;
  std::vector<SalaryEntry> salaries;
  std::vector<TeacherLoad> loads;
  std::vector<PositionEntry> positions;
  std::vector<Change> schedules;  // the schedule from each date on
  std::vector<WorkplaceEntry> workplaces;
  std::vector<Leave> leaves;
  std::vector<Stability> stabilities;
  std::vector<Annotation> annotations;
  std::vector<AcquisitionPeriod> vacations;
  std::vector<UnionContribution> contributions;
  std::optional<Termination> termination;  // the columns every form repeats
  std::vector<TerminationForm> terminationForms;
  bool operator==(const ContractPlan&) const = default;
};

// Plans the contracts of one seed in order. Contract i depends only on the
// seed and i (and its code on how many contracts before it are of its
// company), so a larger demo starts with the contracts of a smaller one.
class ContractPlanner {
 public:
  explicit ContractPlanner(uint64_t seed) : seed_(seed) {}

  ContractPlan Next();

 private:
  uint64_t seed_;
  int index_ = 0;
  std::array<int, 3> lastCode_{0, 0, 0};  // by company
};

// The plans of the first `contracts` contracts of `seed`.
std::vector<ContractPlan> PlanContracts(uint64_t seed, int contracts);

}  // namespace nrw::demo
