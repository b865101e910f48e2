// The contracts of the demo: one employee contract with its whole history
// (salaries, teacher loads and rates, positions, schedules, workplaces,
// leaves, vacations, union contributions, stability, annotations and
// termination) per call.
#pragma once

#include <array>
#include <cstdint>

#include "demo/table_writer.h"

namespace nrw::demo {

// The kinds of contract repeat in this cycle, so that any number of
// contracts from 2 x kKindCount on holds every kind in both companies'
// variants.
inline constexpr int kKindCount = 20;

class ContractGenerator {
 public:
  // Prepares the INSERT of every history table on `connection`.
  explicit ContractGenerator(nrw::data::Connection& connection);

  // Writes contract number `index` (from 0). The data depends only on the
  // seed and the index.
  void Write(int index, uint64_t seed);

  // The plan of one contract; defined with the generator's code.
  struct Contract;

 private:
  void WriteSalaries(const Contract& c);
  void WriteTeacherLoads(const Contract& c);
  void WriteHistory(const Contract& c);
  void WriteVacations(const Contract& c);
  void WriteUnionContributions(const Contract& c);
  void WriteTermination(const Contract& c);

  TableWriter contrato_, salario_, salarioProf_, contratoProf_, cargo_, escala_, local_, afastamento_,
      periodo_, ferias_, grcs_, estabil_, anotacao_, rescisao_, rescisaoGrcs_;
  std::array<int, 3> nextCode_{0, 0, 0};
};

}  // namespace nrw::demo
