// Writes the plan of a contract into the tables: its registration
// (FuncContrato) and every history (salaries and class rates, teacher loads,
// positions, schedules, workplaces, leaves, stabilities, annotations,
// acquisition periods and vacations, union contributions, terminations and
// their guides), each table through its prepared INSERT.
#pragma once

#include "demo/contract_plan.h"
#include "demo/table_writer.h"

namespace nrw::demo {

class HistoryWriters {
 public:
  // Prepares the INSERT of every table on `connection`.
  explicit HistoryWriters(nrw::data::Connection& connection);

  // Writes the rows of `plan`, in the order of the plan. Raises Exception
  // on a refused row.
  void Write(const ContractPlan& plan);

 private:
  void WriteSalaries(const ContractPlan& p);
  void WriteHistory(const ContractPlan& p);
  void WriteVacations(const ContractPlan& p);
  void WriteTermination(const ContractPlan& p);

  TableWriter contrato_, salario_, salarioProf_, contratoProf_, cargo_, escala_, local_, afastamento_,
      periodo_, ferias_, grcs_, estabil_, anotacao_, rescisao_, rescisaoGrcs_;
};

}  // namespace nrw::demo
