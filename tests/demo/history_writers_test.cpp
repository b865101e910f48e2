// The history writers put every row of the plan into its table, and every
// code those rows carry names a row of the reference tables the report
// joins them with.
#include "demo/history_writers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "demo/contract_plan.h"
#include "demo/demo_database.h"
#include "host/data/backends/sqlite/sqlite_backend.h"

namespace ctps::test {
namespace {

using namespace nrw::demo;

// The database and the plan it is compared with must come from these same values. The first is the
// number of contracts, large enough for every table to receive rows, and the second is the seed.
constexpr DemoOptions kOptions{300, 7};

// Builds the demo once and lets both tests query it. They only read, so they can run in either
// order, and they use the connection directly without setting a default one.
class HistoryWritersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Ownership passes to the raw static pointer, and TearDownTestSuite deletes it.
    db_ = nrw::data::OpenSqlite(":memory:").release();
    CreateDemoDatabase(*db_, kOptions);
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  // Gives -1 when no row comes back, so a query that delivers nothing cannot pass for the count of
  // 0 that the orphan checks expect.
  static int64_t Count(const std::string& sql) {
    auto statement = db_->Prepare(sql, "test");
    statement->Execute();
    return statement->Step() ? statement->Column(0).AsInteger() : -1;
  }

  static nrw::data::Connection* db_;
};

nrw::data::Connection* HistoryWritersTest::db_ = nullptr;

// Works out the plan a second time and counts what each table should hold. This relies on the plan
// depending on nothing but seed and number of contracts: the rows were written from an earlier
// computation of it.
TEST_F(HistoryWritersTest, EveryTableGetsTheRowsOfThePlan) {
  struct Rows {
    const char* table;
    std::size_t planned = 0;
  };
  // The position in this list is the index used below. A table put in the middle shifts all later
  // ones, so new tables belong at the end, with their own line in the loop.
  Rows rows[] = {{"FuncContrato"}, {"FuncSalario"}, {"FuncSalarioProf"}, {"FuncContratoProf"},
                 {"FuncCargo"},    {"FuncEscala"},  {"FuncLocal"},       {"Afastamento"},
                 {"FuncEstabil"},  {"FuncAnotacao"}, {"PeriodoAquisitivo"}, {"Ferias"},
                 {"GRCS"},         {"Rescisao"},    {"RescisaoGRCS"}};
  // The seed comes first here, the reverse of the order in the options.
  for (const ContractPlan& p : PlanContracts(kOptions.seed, kOptions.contracts)) {
    rows[0].planned += 1;
    rows[1].planned += p.salaries.size();
    // Rates hang on the salary entries, not on the contract: a contract with two entries of three
    // rates each adds 2 to FuncSalario and 6 to FuncSalarioProf.
    for (const SalaryEntry& e : p.salaries) rows[2].planned += e.rates.size();
    rows[3].planned += p.loads.size();
    rows[4].planned += p.positions.size();
    rows[5].planned += p.schedules.size();
    rows[6].planned += p.workplaces.size();
    rows[7].planned += p.leaves.size();
    rows[8].planned += p.stabilities.size();
    rows[9].planned += p.annotations.size();
    rows[10].planned += p.vacations.size();
    for (const AcquisitionPeriod& period : p.vacations) rows[11].planned += period.takings.size();
    rows[12].planned += p.contributions.size();
    rows[13].planned += p.terminationForms.size();
    for (const TerminationForm& form : p.terminationForms) rows[14].planned += form.guides.size();
  }
  for (const Rows& r : rows) {
    // Without this a table that the plan never fills would pass with 0 planned and 0 written rows.
    EXPECT_GT(r.planned, 0u) << r.table;
    EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ") + r.table), static_cast<int64_t>(r.planned)) << r.table;
  }
}

TEST_F(HistoryWritersTest, EveryCodeNamesAReferenceRow) {
  // Nearly all of these queries keep every history row through a LEFT JOIN and count those whose
  // partner came out NULL. A position code 9 that Cargo does not hold for the same company would
  // add 1. The join conditions include the company wherever the code is numbered per company. The
  // last query is of another kind: it counts terminations whose contract has no dismissal date or
  // a different one, and asks for NULL separately because a comparison with NULL is not true and
  // would skip the row.
  const struct {
    const char* what;
    const char* sql;
  } orphans[] = {
      {"position", "SELECT COUNT(*) FROM FuncCargo F LEFT JOIN Cargo C ON C.CodigoEmpresa = F.CodigoEmpresa "
                   "AND C.CodigoCargo = F.CodigoCargo WHERE C.CodigoCargo IS NULL"},
      {"schedule", "SELECT COUNT(*) FROM FuncEscala F LEFT JOIN Escala E ON E.CodigoEmpresa = F.CodigoEmpresa "
                   "AND E.CodigoEscala = F.CodigoEscala WHERE E.CodigoEscala IS NULL"},
      {"establishment", "SELECT COUNT(*) FROM FuncLocal F LEFT JOIN Estabelecimento E ON E.CodigoEmpresa = "
                        "F.CodigoEmpresa AND E.CodigoEstab = F.CodigoEstab WHERE E.CodigoEstab IS NULL"},
      {"unit", "SELECT COUNT(*) FROM FuncLocal F LEFT JOIN Organograma O ON O.CodigoEmpresa = F.CodigoEmpresa "
               "AND O.ClassifOrgan = F.ClassifOrgan WHERE O.ClassifOrgan IS NULL"},
      {"salary reason", "SELECT COUNT(*) FROM FuncSalario F LEFT JOIN Motivo M ON M.CodigoMotivo = F.CodigoMotivo "
                        "WHERE M.CodigoMotivo IS NULL"},
      {"position reason", "SELECT COUNT(*) FROM FuncCargo F LEFT JOIN Motivo M ON M.CodigoMotivo = F.CodigoMotivo "
                          "WHERE M.CodigoMotivo IS NULL"},
      {"class type of a load",
       "SELECT COUNT(*) FROM FuncContratoProf F LEFT JOIN ProfTipoAula T ON T.CodigoEmpresa = F.CodigoEmpresa "
       "AND T.CodigoProfTipoAula = F.CodigoProfTipoAula WHERE T.CodigoProfTipoAula IS NULL"},
      {"class type of a rate",
       "SELECT COUNT(*) FROM FuncSalarioProf F LEFT JOIN ProfTipoAula T ON T.CodigoEmpresa = F.CodigoEmpresa "
       "AND T.CodigoProfTipoAula = F.CodigoProfTipoAula WHERE T.CodigoProfTipoAula IS NULL"},
      {"salary of a rate",
       "SELECT COUNT(*) FROM FuncSalarioProf F LEFT JOIN FuncSalario S ON S.CodigoEmpresa = F.CodigoEmpresa "
       "AND S.CodigoFuncContr = F.CodigoFuncContr AND S.DataInicial = F.DataInicial AND S.SEQ = F.SEQFUNCSALARIO "
       "WHERE S.SEQ IS NULL"},
      {"leave situation", "SELECT COUNT(*) FROM Afastamento A LEFT JOIN Situacao S ON S.CodigoSit = A.CodigoSit "
                          "WHERE S.CodigoSit IS NULL"},
      {"stability", "SELECT COUNT(*) FROM FuncEstabil F LEFT JOIN Estabilidade E ON E.CodigoEstabil = "
                    "F.CodigoEstabil WHERE E.CodigoEstabil IS NULL"},
      {"annotation", "SELECT COUNT(*) FROM FuncAnotacao F LEFT JOIN Anotacao A ON A.CodigoAnot = F.CodigoAnot "
                     "WHERE A.CodigoAnot IS NULL"},
      {"vacation period", "SELECT COUNT(*) FROM Ferias F LEFT JOIN PeriodoAquisitivo P ON P.CodigoEmpresa = "
                          "F.CodigoEmpresa AND P.CodigoFuncContr = F.CodigoFuncContr AND P.DataInicial = "
                          "F.DataInicial WHERE P.DataInicial IS NULL"},
      {"calculation period", "SELECT COUNT(*) FROM GRCS G LEFT JOIN PeriodoCalculo P ON P.CodigoEmpresa = "
                             "G.CodigoEmpresa AND P.CodigoPerCalculo = G.CodigoPerCalculo WHERE P.Compet IS NULL"},
      {"union of a guide", "SELECT COUNT(*) FROM GRCS G LEFT JOIN Sindicato S ON S.CodigoSind = G.CodigoSind "
                           "WHERE S.CodigoSind IS NULL"},
      {"termination cause", "SELECT COUNT(*) FROM Rescisao R LEFT JOIN CausaRescisao C ON C.CodigoCausa = "
                            "R.CodigoCausa WHERE C.CodigoCausa IS NULL"},
      {"termination of a guide",
       "SELECT COUNT(*) FROM RescisaoGRCS G LEFT JOIN Rescisao R ON R.CodigoEmpresa = G.CodigoEmpresa AND "
       "R.CodigoFuncContr = G.CodigoFuncContr AND R.DataResc = G.DataResc AND R.TipoRescisao = G.TipoRescisao "
       "WHERE R.TipoRescisao IS NULL"},
      {"union of a termination guide", "SELECT COUNT(*) FROM RescisaoGRCS G LEFT JOIN Sindicato S ON "
                                       "S.CodigoSind = G.CodigoSind WHERE S.CodigoSind IS NULL"},
      {"dismissal of a termination",
       "SELECT COUNT(*) FROM Rescisao R JOIN FuncContrato F ON F.CodigoEmpresa = R.CodigoEmpresa AND "
       "F.CodigoFuncContr = R.CodigoFuncContr WHERE F.DataDem IS NULL OR F.DataDem <> R.DataResc"},
  };
  // The expected count is 0 for each query, and the loop goes on after a failure, so one run lists
  // every kind of broken reference.
  for (const auto& o : orphans) EXPECT_EQ(Count(o.sql), 0) << o.what;
}

}  // namespace
}  // namespace ctps::test
