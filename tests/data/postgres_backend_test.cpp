#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "host/data/Nutildb.h"
#include "host/data/backends/postgres/postgres_backend.h"
#include "support/test_database.h"

namespace {

using nrw::data::OpenPostgres;

// Whether the text shows the password in any form.
void ExpectNoPassword(const std::string& message) {
  EXPECT_EQ(message.find("segredo"), std::string::npos) << message;
}

// The behaviour only PostgreSQL has: server-side statements, its own types.
// The promises of every backend are in backend_contract_test.cpp.
class PostgresBackend : public ctps::test::DatabaseTest {
 protected:
  PostgresBackend() : DatabaseTest(ctps::test::Database::Postgres) {}
  void Depopulate() override { lister_.reset(); }

  // The names of the statements this session holds on the server (the one
  // that asks among them).
  std::set<std::string> OnServer() {
    if (!lister_) lister_ = Db().Prepare("Select name From pg_prepared_statements", "Lista01");
    lister_->Execute();
    std::set<std::string> names;
    while (lister_->Step()) names.insert(lister_->Column(0).AsString());
    return names;
  }

 private:
  std::unique_ptr<nrw::data::Statement> lister_;
};

TEST_F(PostgresBackend, AMissingDatabaseIsNamed) {
  const char* conninfo = std::getenv("CTPS_PG_CONNINFO");
  try {
    OpenPostgres(std::string(conninfo) + " dbname=nao_existe password=segredo");
    ADD_FAILURE() << "connected";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("database \"nao_existe\" does not exist"), std::string::npos) << e.Message();
    ExpectNoPassword(e.Message());
  }
}

struct TypeCase {
  const char* column;
  TFieldType type;
  const char* text;  // the field's text on the one row
};

TEST_F(PostgresBackend, ColumnTypesComeFromTheServer) {
  Exec("Create Table T (D Date, TS Timestamp, TZ Timestamptz, S Smallint, I Integer, BI Bigint, N Numeric(18,2),"
       " R Real, F Double Precision, V Varchar(40), C Char(3), TX Text, B Boolean, Vazio Integer)");
  Exec("Insert Into T Values ('2020-03-01', '2020-03-01 08:30:00', '2020-03-01 08:30:00.5', 7, 8, 8000000000,"
       " 1234.56, 1.25, 2.5, 'abc', 'ab', 'texto', true, Null)");
  auto ds = Open(
      "Select D, TS, TZ, S, I, BI, N, R, F, V, C, TX, B, Vazio, D + 1 ED, Count(*) Over () EC, N * 2 EN,"
      " I / 2 EI, 'x' || V ES, Cast(TS As Date) ETD From T");
  const TypeCase cases[] = {
      {"D", TFieldType::ftDate, "01/03/2020"},
      {"TS", TFieldType::ftDateTime, "01/03/2020 08:30:00"},
      {"TZ", TFieldType::ftDateTime, "01/03/2020 08:30:00"},
      {"S", TFieldType::ftInteger, "7"},
      {"I", TFieldType::ftInteger, "8"},
      {"BI", TFieldType::ftInteger, "8000000000"},
      {"N", TFieldType::ftFloat, "1234,56"},
      {"R", TFieldType::ftFloat, "1,25"},
      {"F", TFieldType::ftFloat, "2,5"},
      {"V", TFieldType::ftString, "abc"},
      // The server pads a Char column; so would any client.
      {"C", TFieldType::ftString, "ab "},
      {"TX", TFieldType::ftString, "texto"},
      {"B", TFieldType::ftBoolean, "True"},
      {"Vazio", TFieldType::ftInteger, ""},
      {"ED", TFieldType::ftDate, "02/03/2020"},
      {"EC", TFieldType::ftInteger, "1"},
      {"EN", TFieldType::ftFloat, "2469,12"},
      {"EI", TFieldType::ftInteger, "4"},
      {"ES", TFieldType::ftString, "xabc"},
      {"ETD", TFieldType::ftDate, "01/03/2020"},
  };
  for (const TypeCase& c : cases) {
    TField& field = ds->FieldByName(c.column);
    EXPECT_EQ(field.DataType(), c.type) << c.column;
    EXPECT_EQ(field.AsString(), c.text) << c.column;
  }
  EXPECT_DOUBLE_EQ(ds->FieldByName("TZ").AsDateTime(), EncodeDate(2020, 3, 1) + (8.5 * 3600 + 0.5) / 86400);
}

TEST_F(PostgresBackend, ValuesTravelWithTheirOwnTypes) {
  auto ds = Nutildb::ExecutarSQL(
      "Select pg_typeof(:I)::text I, pg_typeof(:F)::text F, pg_typeof(:S)::text S, pg_typeof(:D)::text D,"
      " pg_typeof(:T)::text T, pg_typeof(:B)::text B, :S || '' Eco",
      std::vector<Variant>{int64_t{1}, 1.5, "'; Drop Table X; --", Variant::FromDate(EncodeDate(2020, 3, 1)),
                           Variant::FromDate(EncodeDate(2020, 3, 1) + 0.5), true},
      true, true, -1, "", nullptr, true);
  const std::pair<const char*, const char*> cases[] = {
      {"I", "bigint"}, {"F", "double precision"}, {"S", "text"}, {"D", "date"},
      {"T", "timestamp without time zone"}, {"B", "boolean"}, {"Eco", "'; Drop Table X; --"},
  };
  for (const auto& [column, text] : cases) EXPECT_EQ(ds->FieldByName(column).AsString(), text) << column;
}

TEST_F(PostgresBackend, AStatementIsPreparedOnceOnTheServer) {
  Exec("Create Table T (A Integer, D Timestamp)");
  Exec("Insert Into T Values (1, '2020-03-01'), (2, '2020-03-01 12:00:00'), (3, '2020-03-02')");
  const std::set<std::string> before = OnServer();

  const std::string text = "Select A From T Where D >= :Desde Order By A";
  const auto open = [&text](Variant desde) {
    return Nutildb::ExecutarSQL(text, std::vector<Variant>{desde}, true, true, -1, "", nullptr, true);
  };
  const Variant day1 = Variant::FromDate(EncodeDate(2020, 3, 1));
  const Variant noon1 = Variant::FromDate(EncodeDate(2020, 3, 1) + 0.5);
  auto ds = open(day1);
  EXPECT_EQ(ds->RecordCount(), 3);
  const int64_t prepared = Db().PrepareCount();
  const std::set<std::string> forDates = OnServer();
  EXPECT_EQ(forDates.size(), before.size() + 1);
  const int rowsFrom[] = {3, 1, 0};  // rows from 1, 2 and 3 March
  for (int day = 1; day <= 3; ++day) {
    Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{Variant::FromDate(EncodeDate(2020, 3, day))}, true);
    EXPECT_EQ(ds->RecordCount(), rowsFrom[day - 1]) << day;
  }
  EXPECT_EQ(Db().PrepareCount(), prepared);
  EXPECT_EQ(OnServer(), forDates);

  // A date with a time of day is a timestamp: prepared again; the server
  // keeps the statement for dates, which a date takes back.
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{noon1}, true);
  EXPECT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(Db().PrepareCount(), prepared + 1);
  const std::set<std::string> forBoth = OnServer();
  EXPECT_EQ(forBoth.size(), before.size() + 2);
  // A null keeps the type it had.
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{Variant()}, true);
  EXPECT_TRUE(ds->IsEmpty());
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{day1}, true);
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(Db().PrepareCount(), prepared + 1);
  EXPECT_EQ(OnServer(), forBoth);

  // Released, the statements stay on the server, and a fresh dataset of the
  // same text (one per contract) runs them with no PREPARE of its own.
  Nutildb::DestruirSQL(ds);
  EXPECT_EQ(OnServer(), forBoth);
  for (const Variant& desde : {day1, noon1, day1}) {
    auto again = open(desde);
    EXPECT_EQ(again->RecordCount(), desde == day1 ? 3 : 2);
    EXPECT_EQ(OnServer(), forBoth);
  }
  // Still a prepare for its caller, as on every database.
  EXPECT_EQ(Db().PrepareCount(), prepared + 4);

  // No more than the bound are kept: the statements released beyond it
  // leave the server.
  std::vector<std::unique_ptr<TDataSet>> many;
  for (std::size_t k = 0; k < nrw::data::kPostgresIdleStatements + 5; ++k)
    many.push_back(Open("Select A + " + std::to_string(k) + " B From T"));
  EXPECT_EQ(OnServer().size(), forBoth.size() + many.size());
  many.clear();
  EXPECT_EQ(OnServer().size(), before.size() + nrw::data::kPostgresIdleStatements);
  // Every command run directly may change the schema: none is kept past it.
  Exec("Select 1");
  EXPECT_EQ(OnServer(), before);
}

// A statement taken back from the server's kept ones must behave as a new
// prepare of its text would: taken back by the types of its values, and
// refused in an aborted transaction as a fresh one is. What every backend
// promises of a text prepared again is in backend_contract_test.cpp.
TEST_F(PostgresBackend, AKeptStatementStartsClean) {
  Exec("Create Table T (A Integer, B Text); Insert Into T Values (1, 'um'), (2, 'dois')");
  const std::string text = "Select B, pg_typeof(:A)::text Tipo From T Where A = 2 / Cast(:A As Integer) Order By A";
  const auto rows = [](nrw::data::Statement& s) {
    std::string out;
    s.Execute();
    while (s.Step()) out += s.Column(0).AsString() + ":" + s.Column(1).AsString() + ";";
    return out;
  };
  const auto prepare = [this, &text](const Variant& a) {
    auto statement = Db().Prepare(text, "Busca01");
    statement->Bind(0, a);
    return statement;
  };

  // Kept and taken back by the types of their values, never by text alone.
  for (const Variant& a : {Variant(1), Variant("1"), Variant(2.0)}) prepare(a)->Execute();
  const std::set<std::string> kept = OnServer();
  const std::pair<Variant, const char*> runs[] = {
      {Variant(2), "um:bigint;"},
      {Variant("2"), "um:text;"},
      {Variant(1.0), "dois:double precision;"},
  };
  for (const auto& [a, expected] : runs) EXPECT_EQ(rows(*prepare(a)), expected) << a.AsString();
  EXPECT_EQ(OnServer(), kept);

  // In an aborted transaction a kept statement is refused as a fresh
  // prepare is, and works again once it ended.
  Exec("Begin");
  auto inside = prepare(Variant(1));
  EXPECT_EQ(rows(*inside), "dois:bigint;");
  EXPECT_ANY_THROW(Exec("Select 1 / 0"));
  const std::string aborted =
      "Erro na consulta 'Busca01': current transaction is aborted, commands ignored until end of transaction block";
  EXPECT_EXCEPTION_MESSAGE(rows(*inside), aborted);
  EXPECT_EXCEPTION_MESSAGE(rows(*prepare(Variant(2))), aborted);
  EXPECT_EXCEPTION_MESSAGE(rows(*prepare(Variant::FromDate(EncodeDate(2020, 3, 1)))), aborted);
  Exec("Rollback");
  EXPECT_EQ(rows(*inside), "dois:bigint;");
  inside.reset();
  EXPECT_EQ(rows(*prepare(Variant(2))), "um:bigint;");
}

// A statement on the server before a change of the schema is not kept past
// it, however the change ran: released only after it, it leaves the server.
// That the next prepare of its text then sees the change, and that the
// change reaches the next prepare otherwise, are promises of every backend
// (backend_contract_test.cpp).
TEST_F(PostgresBackend, AKeptStatementNeverOutlivesASchemaChange) {
  Exec("Create Table T (A Integer); Insert Into T Values (1)");
  const std::set<std::string> before = OnServer();
  auto live = Db().Prepare("Select * From T", "Tudo01");
  live->Execute();
  Exec("Alter Table T Add Column B Integer");
  live.reset();
  EXPECT_EQ(OnServer(), before);

  // Through a prepared statement of its own, itself released after it.
  auto alter = Db().Prepare("Alter Table T Add Column C Integer", "Altera01");
  live = Db().Prepare("Select * From T", "Tudo01");
  live->Execute();
  alter->Execute();
  live.reset();
  alter.reset();
  EXPECT_EQ(OnServer(), before);
}

// The server refuses even a DEALLOCATE in an aborted transaction: what is
// let go of then leaves the server once the transaction ended.
TEST_F(PostgresBackend, WhatAnAbortedTransactionLetGoOfLeavesTheServerAfterIt) {
  Exec("Create Table T (A Integer); Insert Into T Values (1)");
  const std::set<std::string> before = OnServer();
  std::vector<std::unique_ptr<TDataSet>> many;
  for (std::size_t k = 0; k < nrw::data::kPostgresIdleStatements + 5; ++k)
    many.push_back(Open("Select A + " + std::to_string(k) + " B From T"));
  Exec("Begin");
  EXPECT_ANY_THROW(Exec("Select 1 / 0"));
  many.clear();
  Exec("Rollback");
  EXPECT_EQ(OnServer(), before);
}

TEST_F(PostgresBackend, ErrorsNameTheStatement) {
  Exec("Create Table T (A Integer); Insert Into T Values (1)");
  EXPECT_EXCEPTION_MESSAGE(Nutildb::ExecutarSQL("Select A / :Zero From T", std::vector<Variant>{0}, true, true,
                                                -1, "", nullptr, true),
                           "Erro na consulta 'texto SQL sobre T': division by zero");
  EXPECT_EXCEPTION_MESSAGE(Open("Select 1; Select 2"), "Erro na consulta 'texto SQL': o texto contém mais de um comando SQL");
  EXPECT_EXCEPTION_MESSAGE(Open(" -- nada\n ; /* */"), "Erro na consulta 'texto SQL': o texto não contém um comando SQL");
  // Semicolons inside quoted texts and dollar quotes are no command ends.
  EXPECT_EQ(Open("Select $$a;b$$ || ';' A;")->FieldByName("A").AsString(), "a;b;");
  EXPECT_EXCEPTION_MESSAGE(Exec("Select 1; Select * From Nada"), "Erro no comando SQL: relation \"nada\" does not exist");
}

TEST_F(PostgresBackend, AValueADateColumnCannotHoldIsRefused) {
  Exec("Create Table T (D Date); Insert Into T Values ('infinity')");
  EXPECT_EXCEPTION_MESSAGE(Open("Select D From T"),
                           "Erro na consulta 'texto SQL sobre T': o valor 'infinity' da coluna 'd' não é uma data.");
}

// Statements sent ahead (Statement::Send): several executions on their way
// at once, each result taken in by its own statement.
class PostgresSendAhead : public PostgresBackend {
 protected:
  void Populate() override {
    Exec("Create Table T (A Integer, B Text)");
    Fill();
  }
  void Fill() { Exec("Delete From T; Insert Into T Values (1, 'um'), (2, 'dois'), (2, 'duas'), (3, 'três')"); }

  // A statement that ran once, so that it is on the server and can be sent.
  std::unique_ptr<nrw::data::Statement> Ready(const std::string& name, const Variant& a,
                                              const std::string& text = kByA) {
    auto statement = Db().Prepare(text, name);
    statement->Bind(0, a);
    Rows(*statement);
    return statement;
  }
  static void Send(nrw::data::Statement& statement, const Variant& a) {
    statement.Bind(0, a);
    statement.Send();
  }
  // Runs (or takes the rows sent for) the statement: its first column of
  // every row, each followed by ';'.
  static std::string Rows(nrw::data::Statement& statement) {
    statement.Execute();
    std::string out;
    while (statement.Step()) out += statement.Column(0).AsString() + ";";
    return out;
  }
  // Executions the server ran while the log was on.
  int64_t Executions() {
    const auto& entries = Db().Log().Entries();
    return std::count_if(entries.begin(), entries.end(),
                         [](const auto& e) { return e.kind == nrw::data::StatementLogEntry::Kind::Execute; });
  }
  void StartLog() {
    Db().Log().Clear();
    Db().Log().Enable(true);
  }

  static inline const std::string kByA = "Select B From T Where A = :A Order By B";
};

// Outside a transaction block each statement sent has a sync point of its
// own; inside one they share one, put when the first result is wanted.
TEST_F(PostgresSendAhead, EachStatementGetsItsOwnRowsWhateverOrderTheyAreReadIn) {
  for (const bool inBlock : {false, true}) {
    SCOPED_TRACE(inBlock ? "in a transaction block" : "one statement a transaction");
    auto first = Ready("Primeira01", 0);
    auto second = Ready("Segunda01", 0);
    auto third = Ready("Terceira01", 0);
    auto unsent = Ready("Quarta01", 0);
    if (inBlock) Exec("Begin");
    StartLog();
    Send(*first, 3);
    Send(*second, 1);
    Send(*third, 2);
    // One not sent, run behind those still on their way.
    unsent->Bind(0, Variant(1));
    EXPECT_EQ(Rows(*unsent), "um;");
    // The last sent read first: the results before it wait in their
    // statements.
    EXPECT_EQ(Rows(*third), "dois;duas;");
    EXPECT_EQ(Rows(*first), "três;");
    EXPECT_EQ(Rows(*second), "um;");
    EXPECT_EQ(Executions(), 4) << "a statement sent ahead ran again at its Execute";
    // All taken in: the connection runs a plain command as it always did.
    Exec("Select 1");
    // Once read, an Execute runs the statement again.
    EXPECT_EQ(Rows(*first), "três;");
    EXPECT_EQ(Executions(), 5);
    if (inBlock) Exec("Commit");
  }
}

// The rows of the values bound at the Execute, whatever was sent.
TEST_F(PostgresSendAhead, AStatementBoundToOtherValuesAfterItWasSentRunsAnew) {
  const std::string typed = "Select B || ':' || pg_typeof(:A)::text From T Where A = Cast(:A As Integer) Order By B";
  struct Case {
    const char* what;
    Variant sent;
    std::vector<Variant> boundAfter;
    const char* rows;
    int64_t executions;
  };
  const Case cases[] = {
      {"the same value", Variant(2), {Variant(2)}, "dois:bigint;duas:bigint;", 1},
      {"another value", Variant(2), {Variant(3)}, "três:bigint;", 2},
      {"another value, then the sent one back", Variant(2), {Variant(3), Variant(2)}, "dois:bigint;duas:bigint;", 2},
      // Equal as numbers, but sent as another type.
      {"the same number as a float", Variant(2), {Variant(2.0)}, "dois:double precision;duas:double precision;", 2},
      {"the same number as a text", Variant(2), {Variant("2")}, "dois:text;duas:text;", 2},
      {"null after null", Variant(), {Variant()}, "", 1},
  };
  for (const Case& c : cases) {
    auto statement = Ready("Tipo01", Variant(1), typed);
    StartLog();
    Send(*statement, c.sent);
    for (const Variant& a : c.boundAfter) statement->Bind(0, a);
    EXPECT_EQ(Rows(*statement), c.rows) << c.what;
    EXPECT_EQ(Executions(), c.executions) << c.what;
  }
}

TEST_F(PostgresSendAhead, AnErrorRaisesAtTheExecuteOfItsOwnStatementOnly) {
  const std::string divide = "Select 12 / :A";
  auto whole = Ready("Divide01", 1, divide);
  auto byZero = Ready("Divide02", 1, divide);
  auto byFour = Ready("Divide03", 1, divide);
  const auto sendAll = [&] {
    Send(*whole, 1);
    Send(*byZero, 0);
    Send(*byFour, 4);
  };
  sendAll();
  EXPECT_EQ(Rows(*byFour), "3;");
  EXPECT_EXCEPTION_MESSAGE(Rows(*byZero), "Erro na consulta 'Divide02': division by zero");
  EXPECT_EQ(Rows(*whole), "12;");

  // In a transaction block the server refuses what follows an error; what
  // ran before it keeps its rows.
  Exec("Begin");
  sendAll();
  EXPECT_EXCEPTION_MESSAGE(Rows(*byFour),
                           "Erro na consulta 'Divide03': current transaction is aborted, commands ignored until end "
                           "of transaction block");
  EXPECT_EXCEPTION_MESSAGE(Rows(*byZero), "Erro na consulta 'Divide02': division by zero");
  EXPECT_EQ(Rows(*whole), "12;");
  Exec("Rollback");
  sendAll();
  EXPECT_EQ(Rows(*whole), "12;");
  EXPECT_EQ(Rows(*byFour), "3;");
}

// Anything else that waits for the server first takes in what is on its way,
// and a command that changes data makes a statement sent before it run anew.
TEST_F(PostgresSendAhead, WhatElseRunsWhileResultsAreOnTheirWayFindsTheConnectionInStep) {
  auto insertLater = Ready("Grava01", 9, "Insert Into T Values (:A, 'outro')");
  auto other = Ready("Outra01", 0);
  struct Case {
    const char* what;
    std::function<std::string()> meanwhile;  // its own outcome, as text
    const char* expected;
    const char* ones;  // then the rows of A = 1, sent before it
  };
  const Case cases[] = {
      {"a plain command", [&] { Exec("Set application_name = 'ctps'"); return std::string(); }, "", "um;"},
      {"a change of data by a plain command",
       [&] { Exec("Insert Into T Values (1, 'uno')"); return std::string(); }, "", "um;uno;"},
      {"a new statement, prepared on the server",
       [&] {
         auto fresh = Db().Prepare(kByA + " ", "Nova01");
         fresh->Bind(0, 3);
         return Rows(*fresh);
       },
       "três;", "um;"},
      {"the columns of a new statement",
       [&] {
         auto fresh = Db().Prepare("Select A, B From T Where A = :A", "Nova02");
         fresh->Bind(0, 2);
         return fresh->ColumnName(1) + ";" + Rows(*fresh);
       },
       "b;2;2;", "um;"},
      {"a statement on the server, not sent",
       [&] {
         other->Bind(0, 3);
         return Rows(*other);
       },
       "três;", "um;"},
      {"a change of data by a statement on the server",
       [&] {
         insertLater->Bind(0, 1);
         return Rows(*insertLater);
       },
       "", "outro;um;"},
  };
  for (const Case& c : cases) {
    Fill();
    auto ones = Ready("Uns01", 1);
    auto twos = Ready("Dois01", 2);
    Send(*ones, 1);
    Send(*twos, 2);
    EXPECT_EQ(c.meanwhile(), c.expected) << c.what;
    EXPECT_EQ(Rows(*twos), "dois;duas;") << c.what;
    EXPECT_EQ(Rows(*ones), c.ones) << c.what;
  }
}

TEST_F(PostgresSendAhead, AStatementDestroyedWithItsResultOnItsWayLeavesTheConnectionInStep) {
  auto first = Ready("Primeira01", 0);
  auto second = Ready("Segunda01", 0);
  auto third = Ready("Terceira01", 0);
  Send(*first, 1);
  Send(*second, 2);
  Send(*third, 3);
  second.reset();  // on its way
  EXPECT_EQ(Rows(*third), "três;");
  first.reset();  // taken in, never read

  // The server statements of those destroyed serve new ones of their text.
  const std::set<std::string> held = OnServer();
  auto again = Ready("Segunda02", 2);
  Send(*again, 1);
  again.reset();
  EXPECT_EQ(OnServer(), held);
  EXPECT_EQ(Rows(*third), "três;");
  Send(*third, 2);
  EXPECT_EQ(Rows(*third), "dois;duas;");
}

// Pipeline mode takes no DEALLOCATE: what is let go of beyond the kept
// statements while results are on their way leaves the server after them.
TEST_F(PostgresSendAhead, WhatIsLetGoOfWhileResultsAreOnTheirWayLeavesTheServerAfterThem) {
  auto sent = Ready("Uns01", 1);
  const std::set<std::string> before = OnServer();
  std::vector<std::unique_ptr<nrw::data::Statement>> many;
  for (std::size_t k = 0; k < nrw::data::kPostgresIdleStatements + 5; ++k)
    many.push_back(Ready("Conta01", 1, "Select B || '" + std::to_string(k) + "' From T Where A = :A"));
  Send(*sent, 1);
  many.clear();
  EXPECT_EQ(Rows(*sent), "um;");
  EXPECT_EQ(OnServer().size(), before.size() + nrw::data::kPostgresIdleStatements);
}

// A connection lost with results on their way: every statement sent raises
// at its Execute, and nothing waits for an answer that cannot come.
TEST_F(PostgresSendAhead, ALostConnectionRaisesAtEveryStatementSent) {
  auto lost = OpenPostgres(std::getenv("CTPS_PG_CONNINFO"));
  auto pid = lost->Prepare("Select pg_backend_pid()", "Pid01");
  pid->Execute();
  ASSERT_TRUE(pid->Step());
  const int64_t backend = pid->Column(0).AsInteger();
  auto slow = lost->Prepare("Select pg_sleep(:S)::text", "Espera01");
  auto quick = lost->Prepare("Select :S::text", "Rapida01");
  for (auto* s : {slow.get(), quick.get()}) {
    s->Bind(0, 0.0);
    Rows(*s);
  }
  Send(*slow, 5.0);
  Send(*quick, 1.0);
  auto end = Db().Prepare("Select pg_terminate_backend(Cast(:P As Integer))", "Termina01");
  end->Bind(0, backend);
  EXPECT_EQ(Rows(*end), "True;");
  for (auto* s : {slow.get(), quick.get()}) {
    const std::string name = s == slow.get() ? "Espera01" : "Rapida01";
    try {
      Rows(*s);
      ADD_FAILURE() << name << " read rows from a lost connection";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message().rfind("Erro na consulta '" + name + "': ", 0), 0u) << e.Message();
    }
  }
  EXPECT_ANY_THROW(lost->ExecuteDirect("Select 1"));
}

}  // namespace

namespace {

// Guesses: executions sent for statements of the same text that may come.
class PostgresGuesses : public PostgresSendAhead {
 protected:
  // A statement of its own, bound to `a` and sent as a guess.
  std::unique_ptr<nrw::data::Statement> Guess(const Variant& a, const std::string& text = kByA) {
    auto guess = Db().Prepare(text, "Palpite01");
    guess->Bind(0, a);
    Db().SendGuesses({guess.get()});
    return guess;
  }
  std::unique_ptr<nrw::data::Statement> Real(const Variant& a, const std::string& text = kByA) {
    auto real = Db().Prepare(text, "Real01");
    real->Bind(0, a);
    return real;
  }
};

// Taken by the same text with the same values, typed the same; anything
// else runs itself and reads its own rows; a guess nobody takes is read and
// thrown away, the connection in step.
TEST_F(PostgresGuesses, AGuessIsTakenOnlyForTheSameTextAndValues) {
  const std::string otherText = "Select B From T Where A = :A Order By B Desc";
  struct Case {
    const char* what;
    Variant guessed;
    Variant asked;
    std::string text;
    bool sendsFirst;  // the statement is sent ahead before its Execute
    const char* rows;
    int64_t executions;  // the statement's own, the guess not counted
  };
  const Case cases[] = {
      {"the same value", Variant(2), Variant(2), kByA, false, "dois;duas;", 0},
      {"the same value, sent ahead by its statement", Variant(2), Variant(2), kByA, true, "dois;duas;", 0},
      {"another value", Variant(2), Variant(3), kByA, false, "três;", 1},
      {"another value, sent ahead", Variant(2), Variant(1), kByA, true, "um;", 1},
      {"the same number as a float", Variant(2), Variant(2.0), kByA, false, "dois;duas;", 1},
      {"another text", Variant(2), Variant(2), otherText, false, "duas;dois;", 1},
  };
  for (const bool inBlock : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (inBlock ? ", in a transaction block" : ""));
      Ready("Prepara01", 0);  // on the server, kept for the guess
      if (inBlock) Exec("Begin");
      StartLog();
      auto guess = Guess(c.guessed);
      auto real = Real(c.asked, c.text);
      if (c.sendsFirst) real->Send();
      EXPECT_EQ(Rows(*real), c.rows);
      EXPECT_EQ(Executions(), c.executions);
      // Taken, the guess is gone: the same values again run anew.
      EXPECT_EQ(Rows(*real), c.rows);
      EXPECT_EQ(Executions(), c.executions + 1);
      guess.reset();
      Exec("Select 1");
      if (inBlock) Exec("Commit");
    }
  }
}

// Two guesses of one text, each taken by the statement of its values, in
// whatever order they are read.
TEST_F(PostgresGuesses, GuessesOfOneTextGoEachToItsOwnValues) {
  Ready("Prepara01", 0);
  Exec("Begin");
  StartLog();
  auto three = Db().Prepare(kByA, "Palpite01");
  auto one = Db().Prepare(kByA, "Palpite02");
  three->Bind(0, Variant(3));
  one->Bind(0, Variant(1));
  Db().SendGuesses({three.get(), one.get()});
  auto readsOne = Real(1);
  auto readsThree = Real(3);
  EXPECT_EQ(Rows(*readsOne), "um;");
  EXPECT_EQ(Rows(*readsThree), "três;");
  EXPECT_EQ(Executions(), 0) << "a statement ran for itself";
  Exec("Commit");
}

// A guess that fails is never taken, and the transaction it was sent in
// goes on: what was sent with it or after it runs when asked for, with its
// own rows, and a statement that asks for the failing values raises its
// own error.
TEST_F(PostgresGuesses, AGuessThatFailsLeavesTheTransactionAsItWas) {
  const std::string divide = "Select 12 / :A";
  for (const bool inBlock : {false, true}) {
    SCOPED_TRACE(inBlock ? "in a transaction block" : "one statement a transaction");
    Ready("Prepara01", 1, divide);
    auto own = Ready("Propria01", 0);
    if (inBlock) Exec("Begin");
    auto byZero = Db().Prepare(divide, "Palpite01");
    auto byFour = Db().Prepare(divide, "Palpite02");
    byZero->Bind(0, Variant(0));
    byFour->Bind(0, Variant(4));
    Db().SendGuesses({byZero.get(), byFour.get()});
    Send(*own, 2);
    auto real = Real(4, divide);
    EXPECT_EQ(Rows(*real), "3;");
    EXPECT_EQ(Rows(*own), "dois;duas;");
    Exec("Select 1");
    auto failing = Real(0, divide);
    EXPECT_EXCEPTION_MESSAGE(Rows(*failing), "Erro na consulta 'Real01': division by zero");
    Exec(inBlock ? "Rollback" : "Select 1");
  }
}

// A cancel that reaches the server while guesses run there: the statement
// waiting behind them still gets its rows, and the transaction goes on.
TEST_F(PostgresGuesses, ACancelWhileGuessesRunLeavesTheConnectionUsable) {
  const std::string sleep = "Select pg_sleep(:S)::text";
  Ready("Prepara01", 0.0, sleep);
  auto pid = Db().Prepare("Select pg_backend_pid()", "Pid01");
  pid->Execute();
  ASSERT_TRUE(pid->Step());
  const int64_t backend = pid->Column(0).AsInteger();
  auto other = OpenPostgres(std::getenv("CTPS_PG_CONNINFO"));
  Exec("Begin");
  auto slow = Db().Prepare(sleep, "Palpite01");
  slow->Bind(0, Variant(5.0));
  Db().SendGuesses({slow.get()});
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other->ExecuteDirect("Select pg_cancel_backend(" + std::to_string(backend) + ")");
  });
  const auto start = std::chrono::steady_clock::now();
  auto real = Real(2);
  EXPECT_EQ(Rows(*real), "dois;duas;");
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4)) << "the guess ran to its end";
  slow.reset();
  Exec("Select 1");
  Exec("Commit");
}

}  // namespace
