// The promises of the backend interface (host/data/backend.h), one test
// body for every database: what the engines word or type differently comes
// from DialectTexts. What one engine alone does is tested in
// sqlite_backend_test.cpp and postgres_backend_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/data/backend.h"
#include "support/test_database.h"

namespace ctps::test {
namespace {

using nrw::data::Statement;
using nrw::data::StatementLogEntry;

// The most negative whole number: its absolute value overflows on every
// engine, and only when the row is computed.
constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();

class BackendContract : public DatabaseTest {
 protected:
  std::unique_ptr<Statement> Prepare(const std::string& sql, const std::string& name) {
    return Db().Prepare(sql, name);
  }
  // Runs the statement: the first column of every row, each followed by ';'.
  static std::string Rows(Statement& statement) {
    statement.Execute();
    std::string out;
    while (statement.Step()) out += statement.Column(0).AsString() + ";";
    return out;
  }
  // The names of the columns of `Select * From T`, run once, with ',' between.
  std::string ColumnsOfT() {
    auto star = Prepare("Select * From T", "Tudo01");
    star->Execute();
    EXPECT_TRUE(star->Step());
    std::string names;
    for (int c = 0; c < star->ColumnCount(); ++c) names += (c ? "," : "") + star->ColumnName(c);
    return names;
  }
};

TEST_P(BackendContract, TheConnectionNamesItsDialectAndWritesDatesItReadsBack) {
  EXPECT_EQ(Db().Dialect(), Texts().Name());
  EXPECT_EQ(Db().SendsAhead(), Texts().SendsAhead());
  const struct {
    TDateTime date;
    std::string iso;
    std::string literal;
  } cases[] = {
      {EncodeDate(2020, 3, 1), "2020-03-01", Texts().DateLiteral("2020-03-01")},
      {EncodeDate(2020, 3, 1) + 0.75, "2020-03-01 18:00:00", Texts().DateTimeLiteral("2020-03-01 18:00:00")},
  };
  for (const auto& c : cases) {
    const std::string literal = Db().DateLiteral(c.date);
    EXPECT_EQ(literal, c.literal);
    auto select = Prepare("Select " + literal + " As D", "Data01");
    select->Execute();
    ASSERT_TRUE(select->Step()) << literal;
    EXPECT_EQ(select->ColumnText(0), c.iso);
  }
}

TEST_P(BackendContract, ExecuteDirectRunsEveryCommandOfItsText) {
  Db().ExecuteDirect("Create Table T (A Integer); Insert Into T Values (1); Insert Into T Values (2)");
  EXPECT_EQ(Rows(*Prepare("Select A From T Order By A", "Lista01")), "1;2;");
  EXPECT_EXCEPTION_MESSAGE(Db().ExecuteDirect("Insert Into T Values (3); Select A From Nada"),
                           "Erro no comando SQL: " + Texts().UnknownTable("Nada"));
}

TEST_P(BackendContract, ParametersAreNumberedInTheOrderTheyFirstAppear) {
  // Names match without regard to case; the first spelling is kept.
  auto pairs = Prepare("Select :B As X, :A As Y, :b As Z", "Pares01");
  EXPECT_EQ(pairs->ParameterNames(), (std::vector<std::string>{"B", "A"}));
  const auto row = [&pairs] {
    pairs->Execute();
    std::string out;
    if (pairs->Step())
      for (int c = 0; c < pairs->ColumnCount(); ++c) out += std::string(pairs->ColumnText(c)) + ";";
    EXPECT_FALSE(pairs->Step());
    return out;
  };
  pairs->Bind(0, Variant(1));
  pairs->Bind(1, Variant(2));
  EXPECT_EQ(row(), "1;2;1;");
  // A value stays bound until the next Bind of its index.
  pairs->Bind(1, Variant(3));
  EXPECT_EQ(row(), "1;3;1;");
  for (const int index : {-1, 2})
    EXPECT_EXCEPTION_MESSAGE(pairs->Bind(index, Variant(0)),
                             "Erro na consulta 'Pares01': parâmetro de índice " + std::to_string(index) + " não existe");
}

TEST_P(BackendContract, EveryKindOfValueReachesTheEngineAsItWasBound) {
  auto echo = Prepare("Select :V As V", "Valor01");
  const struct {
    Variant value;
    const char* text;  // as the engine writes it
  } cases[] = {
      {Variant(int64_t{-7}), "-7"},
      {Variant(1.5), "1.5"},
      {Variant("O'Brien; --"), "O'Brien; --"},
      {Variant(), ""},
      {Variant::FromDate(EncodeDate(2020, 3, 1)), "2020-03-01"},
      {Variant::FromDate(EncodeDate(2020, 3, 1) + 0.75), "2020-03-01 18:00:00"},
  };
  for (const auto& c : cases) {
    echo->Bind(0, c.value);
    echo->Execute();
    ASSERT_TRUE(echo->Step()) << c.text;
    EXPECT_EQ(echo->ColumnText(0), c.text);
    EXPECT_EQ(echo->Column(0).IsNull(), c.value.IsNull()) << c.text;
    EXPECT_FALSE(echo->Step());
  }
  // A date binds in the form the engine compares with a date column.
  Db().ExecuteDirect("Create Table T (D Date); Insert Into T Values ('2020-03-01'), ('2020-03-02')");
  auto onDay = Prepare("Select Count(*) From T Where D = :D", "Dia01");
  onDay->Bind(0, Variant::FromDate(EncodeDate(2020, 3, 1)));
  EXPECT_EQ(Rows(*onDay), "1;");
}

TEST_P(BackendContract, ExecuteDoesTheWorkAndNamesTheStatementInErrors) {
  Db().ExecuteDirect("Create Table T (A Integer Check (A > 0))");
  auto insert = Prepare("Insert Into T Values (:A)", "Grava01");
  insert->Bind(0, Variant(3));
  insert->Execute();  // no Step: a write is done by Execute alone
  insert->Bind(0, Variant(-1));
  EXPECT_EXCEPTION_MESSAGE(insert->Execute(), "Erro na consulta 'Grava01': " + Texts().CheckFailed("T", "A", "A > 0"));

  auto count = Prepare("Select Count(*), Max(A) From T", "Conta01");
  count->Execute();
  ASSERT_TRUE(count->Step());
  EXPECT_EQ(count->Column(0), Variant(int64_t{1}));
  EXPECT_EQ(count->Column(1), Variant(int64_t{3}));
  EXPECT_EQ(count->Column(1).kind(), Variant::Kind::Integer);
  EXPECT_FALSE(count->Step());

  // An error that only shows when a row is computed, not at prepare.
  auto overflow = Prepare("Select abs(-9223372036854775807 - 1)", "Conta02");
  EXPECT_EXCEPTION_MESSAGE(overflow->Execute(), "Erro na consulta 'Conta02': " + Texts().IntegerOverflow());
}

TEST_P(BackendContract, ExecuteStartsFromTheFirstRowAndResetLetsGoOfARun) {
  Db().ExecuteDirect("Create Table T (A Integer); Insert Into T Values (1), (2), (3)");
  auto list = Prepare("Select A From T Order By A", "Lista01");
  list->Execute();
  ASSERT_TRUE(list->Step());
  ASSERT_TRUE(list->Step());
  EXPECT_EQ(list->ColumnText(0), "2");
  list->Execute();
  ASSERT_TRUE(list->Step());
  EXPECT_EQ(list->ColumnText(0), "1");
  list->Reset();
  EXPECT_EQ(Rows(*list), "1;2;3;");
  // A run ended early holds nothing another command waits for: even the
  // table it read can go.
  list->Execute();
  ASSERT_TRUE(list->Step());
  list->Reset();
  Db().ExecuteDirect("Drop Table T");
}

// A statement runs once for each Execute: once its run is over (its last
// row read, Reset, or a failure) Step keeps returning false until the next
// Execute, as it does before the first.
TEST_P(BackendContract, StepNeverRunsAStatementAgain) {
  Db().ExecuteDirect("Create Table T (A Integer); Insert Into T Values (1), (2)");
  auto list = Prepare("Select A From T Order By A", "Lista01");
  EXPECT_FALSE(list->Step()) << "ran without an Execute";
  EXPECT_EQ(Rows(*list), "1;2;");
  EXPECT_FALSE(list->Step()) << "a finished run started over";
  EXPECT_FALSE(list->Step());
  list->Execute();
  ASSERT_TRUE(list->Step());
  list->Reset();
  EXPECT_FALSE(list->Step()) << "a reset run went on";
  EXPECT_EQ(Rows(*list), "1;2;");

  // Writes, without rows and with rows of their own.
  auto insert = Prepare("Insert Into T Values (:A)", "Grava01");
  EXPECT_FALSE(insert->Step()) << "ran without an Execute";
  insert->Bind(0, Variant(3));
  insert->Execute();
  EXPECT_FALSE(insert->Step());
  EXPECT_FALSE(insert->Step());
  auto returning = Prepare("Insert Into T Values (:A) Returning A", "Grava02");
  returning->Bind(0, Variant(4));
  EXPECT_EQ(Rows(*returning), "4;");
  EXPECT_FALSE(returning->Step());
  EXPECT_EQ(Rows(*list), "1;2;3;4;") << "a write ran twice for one Execute";

  // A run that failed on its second row (SQLite computes it at that Step,
  // a server before Execute returns).
  auto absolute = Prepare("Select abs(:N + 2 - A) From T Order By A", "Modulo01");
  absolute->Bind(0, Variant(kLowest));
  EXPECT_EXCEPTION_MESSAGE(Rows(*absolute), "Erro na consulta 'Modulo01': " + Texts().IntegerOverflow());
  EXPECT_FALSE(absolute->Step()) << "a failed run started over";
  absolute->Bind(0, Variant(int64_t{0}));
  EXPECT_EQ(Rows(*absolute), "1;0;1;2;");
}

// A value bound during a run is for the next Execute: the run being read
// goes on with the values it started with.
TEST_P(BackendContract, ABindDuringARunCountsFromTheNextExecute) {
  Db().ExecuteDirect("Create Table T (A Integer, B Text); Insert Into T Values (1, 'um'), (2, 'dois'), (3, 'tres')");
  auto between = Prepare("Select B From T Where A Between :De And :Ate Order By A", "Faixa01");
  const auto rest = [&between] {
    std::string out;
    while (between->Step()) out += std::string(between->ColumnText(0)) + ";";
    return out;
  };
  between->Bind(0, Variant(1));
  between->Bind(1, Variant(3));
  between->Execute();
  between->Bind(0, Variant(3));  // before the run's first row
  ASSERT_TRUE(between->Step());
  EXPECT_EQ(between->ColumnText(0), "um");
  between->Bind(0, Variant(2));  // in the middle of its rows
  EXPECT_EXCEPTION_MESSAGE(between->Bind(2, Variant(0)), "Erro na consulta 'Faixa01': parâmetro de índice 2 não existe");
  EXPECT_EQ(rest(), "dois;tres;");
  EXPECT_EQ(Rows(*between), "dois;tres;");

  // Bound during a run that Reset ends, and beside a value bound after it.
  between->Execute();
  ASSERT_TRUE(between->Step());
  between->Bind(0, Variant(1));
  between->Reset();
  between->Bind(1, Variant(1));
  EXPECT_EQ(Rows(*between), "um;");
  // Bound during a run read to its end, then bound again.
  between->Bind(1, Variant(3));
  between->Execute();
  between->Bind(0, Variant(3));
  EXPECT_EQ(rest(), "um;dois;tres;");
  between->Bind(0, Variant(2));
  Db().Log().Enable(true);
  EXPECT_EQ(Rows(*between), "dois;tres;");
  ASSERT_EQ(Db().Log().Entries().size(), 1u);
  EXPECT_EQ(Db().Log().Entries()[0].values, (std::vector<Variant>{Variant(2), Variant(3)}));
}

TEST_P(BackendContract, ColumnsAreKnownBeforeTheFirstExecuteAndValuesComeInTheEnginesKind) {
  Db().ExecuteDirect(
      "Create Table T (Codigo Integer, Nome Varchar(40), Desde Date, Nada Integer);"
      " Insert Into T Values (1, 'um', '2020-03-01', Null)");
  auto select = Prepare("Select Codigo, Nome, Desde, Nada From T Where Codigo = :Codigo", "Colunas01");
  select->Bind(0, Variant(1));
  const std::pair<const char*, TFieldType> columns[] = {
      {"Codigo", TFieldType::ftInteger},
      {"Nome", TFieldType::ftString},
      {"Desde", TFieldType::ftDate},
      {"Nada", TFieldType::ftInteger},
  };
  ASSERT_EQ(select->ColumnCount(), 4);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(select->ColumnName(c), Texts().ColumnName(columns[c].first));
    EXPECT_EQ(select->DeclaredType(c), columns[c].second) << columns[c].first;
  }
  select->Execute();
  ASSERT_TRUE(select->Step());
  EXPECT_EQ(select->Column(0), Variant(int64_t{1}));
  EXPECT_EQ(select->Column(0).kind(), Variant::Kind::Integer);
  EXPECT_EQ(select->Column(1), Variant("um"));
  EXPECT_EQ(select->Column(2), Texts().DateValue("2020-03-01"));
  EXPECT_TRUE(select->Column(3).IsNull());
  EXPECT_FALSE(select->Step());
}

// A text prepared again after its statement was released (a fresh dataset
// per contract) may get the engine's compiled statement back (a server
// keeps one for the types of the values bound); it must behave as a new
// prepare would.
TEST_P(BackendContract, ATextPreparedAgainAfterItsReleaseStartsClean) {
  Db().ExecuteDirect("Create Table T (A Integer, B Text); Insert Into T Values (1, 'um'), (2, 'dois')");
  const std::string text = "Select B From T Where A = :A Or :A Is Null Order By A";
  const auto expectColumns = [this](const Statement& statement) {
    ASSERT_EQ(statement.ColumnCount(), 1);
    EXPECT_EQ(statement.ColumnName(0), Texts().ColumnName("B"));
    EXPECT_EQ(statement.DeclaredType(0), TFieldType::ftString);
  };

  auto first = Prepare(text, "Busca01");
  first->Bind(0, Variant(2));
  // Left in the middle of its rows.
  first->Execute();
  first.reset();

  auto unbound = Prepare(text, "Busca01");
  EXPECT_EQ(unbound->ParameterNames(), std::vector<std::string>{"A"});
  expectColumns(*unbound);
  EXPECT_EQ(Rows(*unbound), "um;dois;") << "a value bound before the release survived it";
  // Its columns asked for once a value is bound, as a caller does.
  auto again = Prepare(text, "Busca01");
  again->Bind(0, Variant(1));
  expectColumns(*again);
  // Two statements of one text at once are two statements.
  auto other = Prepare(text, "Busca01");
  other->Bind(0, Variant(2));
  EXPECT_EQ(Rows(*again), "um;");
  EXPECT_EQ(Rows(*other), "dois;");
  EXPECT_EQ(Rows(*again), "um;");
}

TEST_P(BackendContract, ARunThatFailedLeavesTheStatementFitForTheNext) {
  const std::string text = "Select abs(:N)";
  const std::string overflow = "Erro na consulta 'Modulo01': " + Texts().IntegerOverflow();
  auto absolute = Prepare(text, "Modulo01");
  absolute->Bind(0, Variant(kLowest));
  EXPECT_EXCEPTION_MESSAGE(Rows(*absolute), overflow);
  absolute->Bind(0, Variant(-3));
  EXPECT_EQ(Rows(*absolute), "3;");
  absolute->Bind(0, Variant(kLowest));
  EXPECT_EXCEPTION_MESSAGE(Rows(*absolute), overflow);
  // Released after the failure, and prepared again.
  absolute.reset();
  for (const int64_t n : {kLowest, int64_t{-3}}) {
    auto fresh = Prepare(text, "Modulo01");
    fresh->Bind(0, Variant(n));
    if (n == kLowest) {
      EXPECT_EXCEPTION_MESSAGE(Rows(*fresh), overflow);
    } else {
      EXPECT_EQ(Rows(*fresh), "3;");
    }
  }
}

// A change of the schema reaches the next prepare of a text, whether it ran
// directly or through a statement, and whatever the text's statements
// released before it had read.
TEST_P(BackendContract, ASchemaChangeReachesTheNextPrepare) {
  Db().ExecuteDirect("Create Table T (A Integer); Insert Into T Values (1)");
  EXPECT_EQ(ColumnsOfT(), Texts().ColumnName("A"));
  Db().ExecuteDirect("Alter Table T Add Column B Integer");
  EXPECT_EQ(ColumnsOfT(), Texts().ColumnName("A,B"));

  // Through a prepared statement of its own.
  auto alter = Prepare("Alter Table T Add Column C Integer", "Altera01");
  alter->Execute();
  EXPECT_EQ(ColumnsOfT(), Texts().ColumnName("A,B,C"));

  // The table made anew, its columns in another order, under a text that
  // ran on the old one.
  const std::string byB = "Select B From T Where A = :A";
  auto byName = Prepare(byB, "Busca01");
  byName->Bind(0, Variant(1));
  EXPECT_EQ(Rows(*byName), ";");
  byName.reset();
  alter.reset();
  Db().ExecuteDirect("Drop Table T; Create Table T (A Integer, C Text, B Text); Insert Into T Values (1, 'x', 'novo')");
  EXPECT_EQ(ColumnsOfT(), Texts().ColumnName("A,C,B"));
  Db().ExecuteDirect("Alter Table T Add Column D Integer");
  EXPECT_EQ(ColumnsOfT(), Texts().ColumnName("A,C,B,D"));
  byName = Prepare(byB, "Busca01");
  byName->Bind(0, Variant(1));
  EXPECT_EQ(Rows(*byName), "novo;");
}

// A statement of a text alive while the schema changes and released only
// after the change leaves none of the old columns to the next prepare of
// the text: whether it was in the middle of its rows or reset, and whether
// the change ran directly or through a statement released after it too.
TEST_P(BackendContract, AStatementReleasedAfterASchemaChangeLeavesNoOldColumnsBehind) {
  Db().ExecuteDirect("Create Table T (A Integer); Insert Into T Values (1)");
  const struct {
    const char* column;  // the column the change adds
    bool reset;
    bool throughStatement;
  } cases[] = {{"B", false, false}, {"C", true, false}, {"D", false, true}, {"E", true, true}};
  std::string columns = "A";
  for (const auto& c : cases) {
    EXPECT_EQ(ColumnsOfT(), Texts().ColumnName(columns));
    auto live = Prepare("Select * From T", "Tudo01");
    live->Execute();
    if (c.reset) live->Reset();
    const std::string alter = std::string("Alter Table T Add Column ") + c.column + " Integer";
    std::unique_ptr<Statement> change;
    if (c.throughStatement) {
      change = Prepare(alter, "Altera01");
      change->Execute();
    } else {
      Db().ExecuteDirect(alter);
    }
    live.reset();
    change.reset();
    columns += std::string(",") + c.column;
    EXPECT_EQ(ColumnsOfT(), Texts().ColumnName(columns)) << "after adding " << c.column;
  }
}

TEST_P(BackendContract, TheLogShowsWhatReachedTheEngineAndEveryPrepareCounts) {
  EXPECT_FALSE(Db().Log().Enabled());
  Db().ExecuteDirect("Create Table T (A Integer, B Text); Insert Into T Values (1, 'um'), (2, 'dois')");
  const std::string text = "Select B From T Where A = :A Or :A Is Null Order By A";
  auto search = Prepare(text, "Busca01");
  search->Bind(0, Variant(1));
  EXPECT_EQ(Rows(*search), "um;");
  EXPECT_TRUE(Db().Log().Entries().empty()) << "logged while off";

  Db().Log().Enable(true);
  const int64_t before = Db().PrepareCount();
  // A text prepared again after its release is still a prepare for its
  // caller, counted and logged as one.
  search.reset();
  search = Prepare(text, "Busca01");
  EXPECT_EQ(Db().PrepareCount(), before + 1);
  search->Bind(0, Variant(2));
  EXPECT_EQ(Rows(*search), "dois;");
  Db().ExecuteDirect("Delete From T");

  const auto& log = Db().Log().Entries();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].kind, StatementLogEntry::Kind::Prepare);
  EXPECT_EQ(log[0].name, "Busca01");
  const std::string marker = Texts().Placeholder(0);
  EXPECT_EQ(log[0].sql, "Select B From T Where A = " + marker + " Or " + marker + " Is Null Order By A");
  EXPECT_EQ(log[1].kind, StatementLogEntry::Kind::Execute);
  EXPECT_EQ(log[1].name, "Busca01");
  EXPECT_EQ(log[1].values, std::vector<Variant>{Variant(2)});
  EXPECT_EQ(log[2].kind, StatementLogEntry::Kind::Direct);
  EXPECT_EQ(log[2].sql, "Delete From T");

  Db().Log().Clear();
  EXPECT_TRUE(Db().Log().Entries().empty());
  Db().Log().Enable(false);
  Db().ExecuteDirect("Delete From T");
  EXPECT_TRUE(Db().Log().Entries().empty());
}

// Statement::Send: on a server the execution goes ahead of its Execute;
// elsewhere it does nothing. Either way the Execute gives the rows of the
// values bound then, on the data as it is then.
TEST_P(BackendContract, AnExecutionSentAheadGivesTheRowsOfTheValuesAndDataAtItsExecute) {
  Db().ExecuteDirect("Create Table T (A Integer, B Text); Insert Into T Values (1, 'um'), (2, 'dois')");
  auto byA = Prepare("Select B From T Where A = :A Order By B", "Envia01");
  const auto send = [&byA](int a) {
    byA->Bind(0, Variant(a));
    byA->Send();
  };
  // Run once, so that a server has it and can send it.
  byA->Bind(0, Variant(1));
  EXPECT_EQ(Rows(*byA), "um;");

  send(2);
  EXPECT_EQ(Rows(*byA), "dois;");
  send(2);
  byA->Bind(0, Variant(1));
  EXPECT_EQ(Rows(*byA), "um;") << "bound to another value after it was sent";
  send(2);
  Db().ExecuteDirect("Insert Into T Values (2, 'duas')");
  EXPECT_EQ(Rows(*byA), "dois;duas;") << "data changed by a command run directly";
  auto insert = Prepare("Insert Into T Values (:A, 'uno')", "Grava01");
  insert->Bind(0, Variant(1));
  send(1);
  insert->Execute();
  EXPECT_EQ(Rows(*byA), "um;uno;") << "data changed by a statement";

  // An execution that fails raises at its Execute, as Execute words it.
  auto absolute = Prepare("Select abs(:N)", "Modulo01");
  absolute->Bind(0, Variant(-3));
  EXPECT_EQ(Rows(*absolute), "3;");
  absolute->Bind(0, Variant(kLowest));
  absolute->Send();
  EXPECT_EXCEPTION_MESSAGE(absolute->Execute(), "Erro na consulta 'Modulo01': " + Texts().IntegerOverflow());

  // Sent and never read: the statement still goes, and the connection
  // serves on.
  send(1);
  byA.reset();
  EXPECT_EQ(Rows(*Prepare("Select Count(*) From T", "Conta01")), "4;");
}

CTPS_ON_EVERY_DATABASE(BackendContract);

}  // namespace
}  // namespace ctps::test
