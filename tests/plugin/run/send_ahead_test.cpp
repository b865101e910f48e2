// A card's refreshes sent ahead to the database: the run prints what a run
// without sending prints, and sends no refresh that the card then does not
// read with those very values.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "host/data/Nutildb.h"
#include "support/report_fixture.h"

namespace ctps::test {
namespace {

// Passes everything on, sending ahead only when told to, and counts the
// sends the run asks for.
class SendSwitch final : public nrw::data::Connection {
 public:
  SendSwitch(nrw::data::Connection& inner, bool sends) : inner_(inner), sends_(sends) {}

  std::unique_ptr<nrw::data::Statement> Prepare(const std::string& sql, const std::string& name) override {
    ++prepareCount_;
    return std::make_unique<Counted>(inner_.Prepare(sql, name), sent);
  }
  void ExecuteDirect(const std::string& sql) override { inner_.ExecuteDirect(sql); }
  bool SendsAhead() const override { return sends_ && inner_.SendsAhead(); }
  std::string Dialect() const override { return inner_.Dialect(); }
  std::string DateLiteral(TDateTime d) const override { return inner_.DateLiteral(d); }

  int64_t sent = 0;

 private:
  class Counted final : public nrw::data::ForwardingStatement {
   public:
    Counted(std::unique_ptr<nrw::data::Statement> inner, int64_t& sent)
        : ForwardingStatement(std::move(inner)), sent_(sent) {}
    void Send() override {
      ++sent_;
      ForwardingStatement::Send();
    }

   private:
    int64_t& sent_;
  };

  nrw::data::Connection& inner_;
  bool sends_;
};

class SendAheadTest : public ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    // One dismissed, one still employed, one teacher admitted in the period:
    // the termination and the teacher's tables are printed for some cards
    // and not for others.
    AddContract(1, 1, "2015-01-01", {{"DataDem", "'2020-03-20'"}});
    AddContract(1, 2, "2015-01-01");
    AddContract(1, 3, "2020-03-01", {{"FormaCalculo", "2"}});
    AddContract(1, 4, "2016-01-01", {{"DataDem", "'2020-03-25'"}});
    AddHistoryInEverySection({1, 2, 3, 4});
    Exec("INSERT INTO ProfTipoAula VALUES (1, 1, 'Ensino Médio');");
    Exec("INSERT INTO FuncContratoProf VALUES (1, 3, '2019-02-01', 1, 600, 120);"
         "INSERT INTO FuncSalarioProf VALUES (1, 3, '2019-02-01', 1, 1, 45.5);"
         "INSERT INTO Rescisao VALUES (1, 1, '2020-03-20', 1, '2020-03-25', 1, 1, '2020-03-01', 19, 0, 0, 1);"
         "INSERT INTO Rescisao VALUES (1, 4, '2020-03-25', 1, '2020-03-30', 2, 1, NULL, 0, 30, 0, 1);");
  }

  struct Printed {
    std::string bands;  // every band with its page and values, one a line
    int64_t executions = 0;  // that the database ran
    int64_t sent = 0;
  };

  // `inBlock`: inside one transaction block, as the program runs a report
  // (on PostgreSQL the statements sent there share a sync point).
  Printed RunSending(bool sends, bool inBlock, const Params& params, const std::vector<std::string>& removed) {
    SendSwitch connection(Db(), sends);
    Nutildb::SetDefaultConnection(&connection);
    if (inBlock) Db().ExecuteDirect("BEGIN");
    Db().Log().Clear();
    Db().Log().Enable(true);
    const RunResult run = Run(params, removed);
    Db().Log().Enable(false);
    if (inBlock) Db().ExecuteDirect("COMMIT");
    Nutildb::SetDefaultConnection(&Db());
    EXPECT_FALSE(run.failed) << run.error;
    Printed printed;
    for (const RecordedBand& band : run.bands) {
      printed.bands += std::to_string(band.number) + " p" + std::to_string(band.page);
      for (const auto& [name, value] : band.values) printed.bands += " " + name + "=" + value;
      printed.bands += "\n";
    }
    const auto& log = Db().Log().Entries();
    printed.executions = std::count_if(log.begin(), log.end(), [](const nrw::data::StatementLogEntry& e) {
      return e.kind == nrw::data::StatementLogEntry::Kind::Execute;
    });
    printed.sent = connection.sent;
    return printed;
  }
};

TEST_P(SendAheadTest, PrintsWhatARunWithoutItPrintsAndSendsNothingInVain) {
  const Params period = MarchOf2020();
  const struct {
    const char* what;
    Params params;
    std::vector<std::string> removed;
  } runs[] = {
      {"every section, two copies", With(period, {{"pTipoCons", ";1;2;3;4;5;6;7;8;9;11;"}, {"pNumeroCopias", "2"}}),
       {}},
      {"every section, no teacher report", With(period, {{"pTipoCons", ";1;2;3;4;5;6;7;8;9;11;"}}),
       {"pRelatorioProfessor"}},
      {"salaries, schedules and termination", With(period, {{"pTipoCons", "1;6;11"}}), {}},
      {"union contributions and vacations", With(period, {{"pTipoCons", "3;4"}}), {}},
      {"termination, emitted before the dismissals",
       With(period, {{"pTipoCons", "11"}, {"pDataEmissao", "21/03/2020"}}), {}},
  };
  for (const bool inBlock : {false, true}) {
    for (const auto& r : runs) {
      SCOPED_TRACE(inBlock ? "in a transaction block" : "one statement a transaction");
      const Printed plain = RunSending(false, inBlock, r.params, r.removed);
      const Printed ahead = RunSending(true, inBlock, r.params, r.removed);
      ASSERT_EQ(plain.bands.compare(0, 5, "8 p1 "), 0) << r.what << ": no card printed";
      EXPECT_EQ(ahead.bands, plain.bands) << r.what;
      // A refresh sent and then not read, or read with other values, is one
      // execution more.
      EXPECT_EQ(ahead.executions, plain.executions) << r.what;
      EXPECT_EQ(plain.sent, 0) << r.what;
      if (Texts().SendsAhead()) {
        EXPECT_GT(ahead.sent, 0) << r.what;
      } else {
        EXPECT_EQ(ahead.sent, 0) << r.what << ": SQLite has no round trip to spare";
      }
    }
  }
}

// The host's guesses at the next card, traced to the main row's fields on
// the cards before: here the council code equals the company's on the first
// cards and then does not, so the positions' query (made to depend on the
// council) is guessed with the company's code and guessed wrong. The run
// prints what a run without guesses prints, and guessed wrong at least once.
TEST_P(SendAheadTest, AWrongGuessAtTheNextCardIsThrownAway) {
  OverrideQuery("FuncCargo06",
                "-- key: fcDataInicial\n"
                "Select FC.DataInicial fcDataInicial, FC.CodigoCargo fcCodigoCargo, C.DescrCargo carDescrCargo,"
                " FC.CodigoMotivo fcCodigoMotivo, M.DescrMotivo motDescrMotivo, C.CBO carCBO"
                " From FuncCargo FC"
                " Left Join Cargo C on C.CodigoEmpresa = FC.CodigoEmpresa And C.CodigoCargo = FC.CodigoCargo"
                " Left Join Motivo M on M.CodigoMotivo = FC.CodigoMotivo"
                " Where FC.CodigoEmpresa = :CodigoEmpresa And FC.CodigoFuncContr = :CodigoFuncContr"
                " And :pCodigoConselho = 1 Order By FC.DataInicial");
  for (int c = 5; c <= 8; ++c) AddContract(1, c, "2015-01-01", {{"CodigoConselho", c < 7 ? "1" : "7"}});
  Exec("UPDATE FuncContrato SET CodigoConselho = 1 WHERE CodigoFuncContr < 5");
  for (int c = 5; c <= 8; ++c) Exec("INSERT INTO FuncCargo VALUES (1, " + std::to_string(c) + ", '2020-03-04', 10, 1);");
  const Params params = With(MarchOf2020(), {{"pTipoCons", "5;8"}});
  for (const bool inBlock : {false, true}) {
    SCOPED_TRACE(inBlock ? "in a transaction block" : "one statement a transaction");
    const auto run = [&](bool guesses) {
      sendAhead = guesses;
      if (inBlock) Db().ExecuteDirect("BEGIN");
      Db().Log().Clear();
      Db().Log().Enable(true);
      RunResult result = Run(params);
      Db().Log().Enable(false);
      if (inBlock) Db().ExecuteDirect("COMMIT");
      EXPECT_FALSE(result.failed) << result.error;
      std::string bands;
      for (const RecordedBand& band : result.bands) {
        bands += std::to_string(band.number);
        for (const auto& [name, value] : band.values) bands += " " + name + "=" + value;
        bands += "\n";
      }
      const auto& log = Db().Log().Entries();
      const auto count = [&log](nrw::data::StatementLogEntry::Kind kind) {
        return std::count_if(log.begin(), log.end(), [kind](const auto& e) { return e.kind == kind; });
      };
      return std::tuple(bands, count(nrw::data::StatementLogEntry::Kind::Execute),
                        count(nrw::data::StatementLogEntry::Kind::Guess));
    };
    const auto [plain, plainExecutions, none] = run(false);
    const auto [guessed, executions, guesses] = run(true);
    EXPECT_EQ(guessed, plain);
    // The positions of the cards of council 7 print empty.
    EXPECT_NE(plain.find("C1=Cargos"), std::string::npos) << plain;
    EXPECT_EQ(none, 0);
    if (!Texts().SendsAhead()) {
      EXPECT_EQ(guesses, 0) << "SQLite has no round trip to spare";
      continue;
    }
    const auto taken = plainExecutions - executions;
    EXPECT_GT(taken, 0) << "no guess was right";
    EXPECT_GT(guesses, taken) << "no guess was wrong";
  }
}

CTPS_ON_EVERY_DATABASE(SendAheadTest);

}  // namespace
}  // namespace ctps::test
