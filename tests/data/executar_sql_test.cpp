#include <gtest/gtest.h>

#include <algorithm>

#include "host/data/Nutildb.h"
#include "host/data/shared_results.h"
#include "support/test_database.h"

namespace {

using nrw::data::StatementLogEntry;

// Contracts of two companies with a few salary rows each.
class Salaries : public ctps::test::DatabaseTest {
 protected:
  void Populate() override {
    Exec("Create Table FuncSalario (CodigoEmpresa Integer, CodigoFuncContr Integer, DataInicial Date,"
         " Valor Numeric(18,2))");
    // Contract 10 exists in both companies, so a query that lost its company condition would
    // return five rows instead of two or three. The rows of 1/10 are stored March before January,
    // so their date order can only come from the key list.
    Exec("Insert Into FuncSalario Values (1, 10, '2020-03-01', 1000), (1, 10, '2020-01-01', 900.5),"
         " (1, 20, '2021-05-01', 2000), (2, 10, '2019-07-01', 700), (2, 10, '2019-08-01', 750),"
         " (2, 10, '2019-09-01', 800)");
    params_.CreateParam(TFieldType::ftInteger, "CodigoEmpresa", TParamType::ptInput);
    params_.CreateParam(TFieldType::ftInteger, "CodigoFuncContr", TParamType::ptInput);
    // Shared by every section query: most texts use only some of these.
    params_.CreateParam(TFieldType::ftInteger, "pCodigoConselho", TParamType::ptInput).SetAsInteger(0);
    params_.CreateParam(TFieldType::ftString, "TipoGRCS", TParamType::ptInput).SetAsString("1;2");
  }

  // Rewrites the two values in the shared params_ and returns that same object, so the result is
  // good only until the next call. The tests pass it straight on to the service.
  TParams& Contract(int empresa, int contrato) {
    params_.ParamByName("CodigoEmpresa").SetAsInteger(empresa);
    params_.ParamByName("CodigoFuncContr").SetAsInteger(contrato);
    return params_;
  }

  // Reads from the current row and leaves the dataset at its end. A second call would return an
  // empty text unless a refresh or First came in between.
  static std::string Dates(TDataSet& ds) {
    std::string out;
    for (; !ds.Eof(); ds.Next()) out += (out.empty() ? "" : " ") + ds.FieldByName("DataInicial").AsString();
    return out;
  }

  // The second parameter is written in lower case while the fixture creates it as CodigoFuncContr:
  // names match whatever their case, and messages quote them as the text spells them.
  const std::string kByContract =
      "Select DataInicial, Valor From FuncSalario"
      " Where CodigoEmpresa = :CodigoEmpresa And CodigoFuncContr = :codigofunccontr";
  TParams params_;
};

TEST_P(Salaries, RefreshRunsTheSameStatementIntoTheSameDataset) {
  // With -1 all the rows come, "DataInicial" is the key list that sorts them, and the last true
  // keeps the statement prepared for later refreshes.
  auto ds = Nutildb::ExecutarSQL(kByContract, &Contract(1, 10), true, true, -1, "DataInicial", nullptr, true);
  TDataSet* const first = ds.get();
  const int64_t prepared = Db().PrepareCount();
  EXPECT_EQ(Dates(*ds), "01/01/2020 01/03/2020");

  // The rows of contract 2/10 are all from 2019, outside this range, so a range that outlived the
  // refresh would leave a count of 0 instead of 3.
  Nutildb::CDS(ds.get()).SetRange({Variant::FromDate(EncodeDate(2020, 2, 1))}, {Variant::FromDate(EncodeDate(2020, 12, 31))});
  Nutildb::RefreshSQL(ds.get(), &Contract(2, 10), true);
  EXPECT_EQ(ds.get(), first);
  EXPECT_EQ(Db().PrepareCount(), prepared);
  // Key list kept, range dropped, first row current.
  EXPECT_EQ(Nutildb::CDS(ds.get()).GetIndexFieldNames(), "DataInicial");
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(Dates(*ds), "01/07/2019 01/08/2019 01/09/2019");

  Nutildb::RefreshSQL(ds.get(), &Contract(9, 9), true);
  EXPECT_TRUE(ds->IsEmpty());
  // Values without names follow the order in which the text first names its parameters: company 1,
  // then contract 20.
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{1, 20}, true);
  EXPECT_EQ(Dates(*ds), "01/05/2021");
  EXPECT_EQ(Db().PrepareCount(), prepared);
  // The first call sets the caller's pointer to null, and the second must accept that null.
  Nutildb::DestruirSQL(ds);
  EXPECT_EQ(ds, nullptr);
  Nutildb::DestruirSQL(ds);
}

// A refresh refills the rows of the one before last in place: no value of
// an earlier run may show through, whatever the counts and kinds.
TEST_P(Salaries, ARefreshShowsOnlyItsOwnRowsWhateverTheRunsBeforeIt) {
  Exec("Create Table Nota (C Integer, N Integer, Texto Varchar(60))");
  Exec("Insert Into Nota Values (1, 1, 'uma nota longa o bastante para morar fora da string'),"
       " (1, 2, 'curta'), (1, 3, Null), (2, 1, Null), (3, 1, 'outra nota longa, do terceiro contrato')");
  // Goes back to the first row before reading, so the same rows can be read more than once, and
  // tells a null from an empty text.
  const auto texts = [](TDataSet& ds) {
    std::string out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
      out += "[" + std::to_string(ds.FieldByName("N").AsInteger()) + ":" +
             (ds.FieldByName("Texto").IsNull() ? "null" : ds.FieldByName("Texto").AsString()) + "]";
    }
    return out;
  };
  auto ds = Nutildb::ExecutarSQL("Select N, Texto From Nota Where C = :C", std::vector<Variant>{1}, true, true, -1,
                                 "N", nullptr, true);
  const std::string first = texts(*ds);
  EXPECT_EQ(first, "[1:uma nota longa o bastante para morar fora da string][2:curta][3:null]");
  // The third run, with one row, refills the three rows of the first; the fourth, with three rows,
  // refills the single row of the second, whose text was null. The run for 9 has no rows, and the
  // last one must still give all three.
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{2}, true);
  EXPECT_EQ(texts(*ds), "[1:null]");
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{3}, true);
  EXPECT_EQ(texts(*ds), "[1:outra nota longa, do terceiro contrato]");
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{1}, true);
  EXPECT_EQ(texts(*ds), first);
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{9}, true);
  EXPECT_TRUE(ds->IsEmpty());
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{1}, true);
  EXPECT_EQ(texts(*ds), first);
}

TEST_P(Salaries, WithoutKeepingThePreparedStatementARefreshPreparesAgain) {
  auto ds = Nutildb::ExecutarSQL(kByContract, &Contract(1, 10), true, true, -1, "", nullptr, false);
  const int64_t prepared = Db().PrepareCount();
  // The statement was not kept, so this refresh costs one prepare, where the same refresh in the
  // first test costs none.
  Nutildb::RefreshSQL(ds.get(), &Contract(2, 10), true);
  EXPECT_EQ(Db().PrepareCount(), prepared + 1);
  EXPECT_EQ(ds->RecordCount(), 3);
}

TEST_P(Salaries, ParametersMatchByNameAndMissingOnesAreNamed) {
  // pCodigoConselho and TipoGRCS are not in the text: ignored.
  auto ds = Open(kByContract, &Contract(1, 20));
  EXPECT_EQ(ds->RecordCount(), 1);

  TParams partial;
  // The upper-case name satisfies :CodigoEmpresa, so the message names only the parameter still
  // missing. With no parameters at all it names the first one in the text.
  partial.CreateParam(TFieldType::ftInteger, "CODIGOEMPRESA", TParamType::ptInput).SetAsInteger(1);
  EXPECT_EXCEPTION_MESSAGE(Open(kByContract, &partial),
                           "Erro na consulta 'texto SQL sobre FuncSalario': o parâmetro 'codigofunccontr' não tem valor.");
  EXPECT_EXCEPTION_MESSAGE(Open(kByContract, nullptr),
                           "Erro na consulta 'texto SQL sobre FuncSalario': o parâmetro 'CodigoEmpresa' não tem valor.");
  // The dataset already ran with contract 20, but a refresh does not fall back on an earlier
  // value: both must be given again.
  EXPECT_EXCEPTION_MESSAGE(Nutildb::RefreshSQL(ds.get(), &partial, true),
                           "Erro na consulta 'texto SQL sobre FuncSalario': o parâmetro 'codigofunccontr' não tem valor.");
}

TEST_P(Salaries, ValuesBindInOrderOfFirstAppearance) {
  // Contrato appears twice but takes one value, so the text has 2 parameters, not 3. {20, 1}
  // therefore means contract 20 of company 1; bound the other way round it would find nothing.
  const std::string text =
      "Select DataInicial From FuncSalario Where CodigoFuncContr = :Contrato And CodigoEmpresa = :Empresa"
      " And (:Contrato > 0)";
  auto ds = Nutildb::ExecutarSQL(text, std::vector<Variant>{20, 1}, true, true, -1, "", nullptr, true);
  EXPECT_EQ(Dates(*ds), "01/05/2021");
  EXPECT_EXCEPTION_MESSAGE(
      Nutildb::ExecutarSQL(text, std::vector<Variant>{1, 20, 3}, true, true, -1, "", nullptr, true),
      "Erro na consulta 'texto SQL sobre FuncSalario': ela tem 2 parâmetro(s), mas recebeu 3 valor(es).");
  EXPECT_EXCEPTION_MESSAGE(Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{1}, true),
                           "Erro na consulta 'texto SQL sobre FuncSalario': ela tem 2 parâmetro(s), mas recebeu 1 valor(es).");
}

TEST_P(Salaries, OutsideValuesReachTheEngineOnlyAsBoundValues) {
  // The log must be on before the query opens, or the prepare and the execution checked below
  // would not be in it.
  Db().Log().Enable(true);
  const std::string hostile = "1 Or 1=1";
  TParams params;
  params.CreateParam(TFieldType::ftString, "CodigoEmpresa", TParamType::ptInput).SetAsString(hostile);
  params.CreateParam(TFieldType::ftDate, "Desde", TParamType::ptInput).SetAsDateTime(EncodeDate(2020, 1, 2));
  // Compared as text, so the hostile value is a valid value that matches
  // nothing on every database.
  auto ds = Open("Select DataInicial From FuncSalario Where Cast(CodigoEmpresa As Varchar(20)) = :CodigoEmpresa"
                 " And DataInicial >= :Desde",
                 &params);
  EXPECT_TRUE(ds->IsEmpty());

  const auto& log = Db().Log().Entries();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, StatementLogEntry::Kind::Prepare);
  // The engine's text holds placeholders in the spelling of the database under test. The hostile
  // text shows up only among the bound values of the execution, as one whole string.
  EXPECT_EQ(log[0].sql, "Select DataInicial From FuncSalario Where Cast(CodigoEmpresa As Varchar(20)) = " +
                           Texts().Placeholder(0) + " And DataInicial >= " + Texts().Placeholder(1));
  EXPECT_EQ(log[1].kind, StatementLogEntry::Kind::Execute);
  ASSERT_EQ(log[1].values.size(), 2u);
  EXPECT_EQ(log[1].values[0], Variant(hostile));
  EXPECT_EQ(log[1].values[1], Variant::FromDate(EncodeDate(2020, 1, 2)));

  // A date binds as a date (on SQLite the ISO text the date columns hold):
  // bound as a number it would sort below every text and let 01/01/2020
  // through.
  params.ParamByName("CodigoEmpresa").SetAsString("1");
  Nutildb::RefreshSQL(ds.get(), &params, true);
  // Company 1 has rows of 01/01/2020, 01/03/2020 and 01/05/2021. Desde is 02/01/2020, so the first
  // one misses by a single day.
  EXPECT_EQ(Dates(*ds), "01/03/2020 01/05/2021");
}

TEST_P(Salaries, EveryColumnReadsAsTheEnginesTextAndTheCommonOnesWithoutAVariant) {
  auto statement = Db().Prepare(
      "Select CodigoFuncContr, DataInicial, Null As Nada From FuncSalario Where CodigoEmpresa = 2"
      " Order By DataInicial",
      "Texto");
  statement->Execute();
  // Step brings the first row, the one of 2019-07-01, before its columns are read.
  ASSERT_TRUE(statement->Step());
  EXPECT_EQ(statement->ColumnText(0), "10");
  // At this level a date is still the engine's ISO text, not the day-first form a field gives, and
  // a null reads as an empty text.
  EXPECT_EQ(statement->ColumnText(1), "2019-07-01");
  EXPECT_EQ(statement->ColumnText(2), "");
  // What a backend offers without a Variant agrees with Column.
  for (int c = 0; c < 3; ++c) {
    nrw::data::Statement::Cell cell;
    // A backend may decline a column by returning false, and then there is nothing to compare.
    // When it accepts, the kind says which member of the cell holds the value.
    if (!statement->Peek(c, cell)) continue;
    const Variant value = statement->Column(c);
    switch (cell.kind) {
      case nrw::data::Statement::Cell::Kind::Null: EXPECT_TRUE(value.IsNull()) << c; break;
      case nrw::data::Statement::Cell::Kind::Integer: EXPECT_EQ(cell.integer, value.AsInteger()) << c; break;
      case nrw::data::Statement::Cell::Kind::Float: EXPECT_EQ(cell.real, value.AsFloat()) << c; break;
      case nrw::data::Statement::Cell::Kind::Text: EXPECT_EQ(cell.text, value.Text()) << c; break;
    }
  }
}

TEST_P(Salaries, AtMostMaxRegistrosRows) {
  auto ds = Nutildb::ExecutarSQL("Select DataInicial From FuncSalario Order By DataInicial", nullptr, true, true, 2,
                                 "", nullptr, true);
  EXPECT_EQ(Dates(*ds), "01/07/2019 01/08/2019");
  // The limit stays with the dataset: the refresh takes no limit of its own and still returns 2 of
  // the 6 rows.
  Nutildb::RefreshSQL(ds.get(), nullptr, true);
  EXPECT_EQ(ds->RecordCount(), 2);
}

TEST_P(Salaries, PrepareOnlyLeavesTheDatasetClosedUntilRefreshed) {
  // The third argument holds back the run, so null parameters pass here although the text has two:
  // values are needed only once the statement runs.
  auto ds = Nutildb::ExecutarSQL(kByContract, nullptr, false, true, -1, "DataInicial", nullptr, true);
  EXPECT_FALSE(Nutildb::CDS(ds.get()).Active());
  Nutildb::RefreshSQL(ds.get(), &Contract(1, 10), true);
  // The key list given at the prepare takes effect with the first refresh.
  EXPECT_EQ(Nutildb::CDS(ds.get()).GetIndexFieldNames(), "DataInicial");
  EXPECT_EQ(Dates(*ds), "01/01/2020 01/03/2020");
}

TEST_P(Salaries, RunsInsideAReadTransaction) {
  auto ds = Open(kByContract, &Contract(1, 10));
  Exec("BEGIN");
  // An already prepared statement and a new one both run inside the open transaction, and their
  // rows must still be there after the COMMIT.
  Nutildb::RefreshSQL(ds.get(), &Contract(2, 10), true);
  auto other = Nutildb::ExecutarSQL(kByContract, std::vector<Variant>{1, 20}, true, true, 1, "", nullptr, true);
  Exec("COMMIT");
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(other->RecordCount(), 1);
}

// With shared results set, a query with the values one already ran with is
// read once: the others get its rows, each dataset with its own cursor, key
// list and range, and a refresh of any runs it anew. A run that fails keeps
// nothing, so the next asks the database again.
TEST_P(Salaries, SharedResultsReadAQueryOnceForTheSameValues) {
  nrw::data::SharedResults shared;
  Nutildb::SetSharedResults(&shared);
  struct Clear {
    ~Clear() { Nutildb::SetSharedResults(nullptr); }
  } clear;
  const std::string all = "Select CodigoEmpresa, CodigoFuncContr, DataInicial From FuncSalario";
  auto byDate = Nutildb::ExecutarSQL(all, nullptr, true, false, -1, "DataInicial", nullptr, true);
  auto byContract = Nutildb::ExecutarSQL(all, nullptr, true, false, -1, "CodigoEmpresa;CodigoFuncContr", nullptr, true);
  auto first = Nutildb::ExecutarSQL(kByContract, &Contract(1, 10), true, true, -1, "DataInicial", nullptr, true);
  auto other = Nutildb::ExecutarSQL(kByContract, &Contract(2, 10), true, true, -1, "DataInicial", nullptr, true);
  auto again = Nutildb::ExecutarSQL(kByContract, &Contract(1, 10), true, true, -1, "DataInicial", nullptr, true);
  EXPECT_EQ(shared.Runs(), 3);
  EXPECT_EQ(shared.Copies(), 2);

  EXPECT_EQ(Dates(*byDate), "01/07/2019 01/08/2019 01/09/2019 01/01/2020 01/03/2020 01/05/2021");
  Nutildb::CDS(byContract.get()).SetRange({Variant(2), Variant(10)}, {Variant(2), Variant(10)});
  EXPECT_EQ(Dates(*byContract), "01/07/2019 01/08/2019 01/09/2019");
  EXPECT_EQ(Dates(*first), "01/01/2020 01/03/2020");
  EXPECT_EQ(Dates(*other), "01/07/2019 01/08/2019 01/09/2019");
  EXPECT_EQ(Dates(*again), "01/01/2020 01/03/2020");
  Nutildb::RefreshSQL(again.get(), &Contract(1, 20), true);
  EXPECT_EQ(Dates(*again), "01/05/2021");
  first->First();
  EXPECT_EQ(Dates(*first), "01/01/2020 01/03/2020");
  EXPECT_EQ(shared.Runs(), 3);

  // Texts that prepare and fail as they run.
  const std::string wrong =
      Db().Dialect() == "postgresql" ? "Select 1 / 0 N" : "Select abs(-9223372036854775807 - 1) N";
  for (int i = 0; i < 2; ++i) EXPECT_THROW(Open(wrong), Exception);
  EXPECT_EQ(shared.Runs(), 5);
}

// A run ahead of the others runs a query no call has taken and keeps it;
// one taken already it does not run again, nor wait for: its dataset opens
// with the columns and no rows. OpenEmpty gives that shape for any text.
TEST_P(Salaries, ARunAheadRunsOnlyTheQueriesNoOtherCallHasTaken) {
  nrw::data::SharedResults shared;
  struct Clear {
    ~Clear() { Nutildb::SetSharedResults(nullptr); }
  } clear;
  const auto executions = [this] {
    const auto& log = Db().Log().Entries();
    return std::count_if(log.begin(), log.end(), [](const auto& e) { return e.kind == StatementLogEntry::Kind::Execute; });
  };
  const std::string all = "Select CodigoEmpresa, CodigoFuncContr, DataInicial From FuncSalario";
  const auto open = [&all] { return Nutildb::ExecutarSQL(all, nullptr, true, false, -1, "DataInicial", nullptr, true); };
  Nutildb::SetSharedResults(&shared, true);
  auto ahead = open();
  EXPECT_EQ(ahead->RecordCount(), 6);
  const auto ran = executions();
  auto again = open();
  EXPECT_EQ(executions(), ran);
  EXPECT_EQ(again->RecordCount(), 0);
  EXPECT_EQ(again->FieldCount(), 3);
  EXPECT_EQ(again->FieldByName("DataInicial").DataType(), TFieldType::ftDate);

  Nutildb::SetSharedResults(&shared);
  auto slice = open();
  EXPECT_EQ(executions(), ran);
  EXPECT_EQ(Dates(*slice), "01/07/2019 01/08/2019 01/09/2019 01/01/2020 01/03/2020 01/05/2021");
  EXPECT_EQ(shared.Runs(), 1);
  EXPECT_EQ(shared.Copies(), 1);

  Nutildb::SetSharedResults(nullptr);
  auto empty = Nutildb::OpenEmpty(all);
  EXPECT_EQ(executions(), ran);
  EXPECT_EQ(empty->RecordCount(), 0);
  EXPECT_EQ(empty->FieldByName("CodigoFuncContr").Index(), 1);
  EXPECT_THROW(Nutildb::OpenEmpty("Select Nada From FuncSalario"), Exception);
}

TEST_P(Salaries, EngineErrorsNameTheQuery) {
  // The part after the colon is the engine's own wording, which Texts() supplies for the database
  // under test; the part before it is the same on all of them.
  EXPECT_EXCEPTION_MESSAGE(Open("Select Nada From FuncSalario"),
                           "Erro na consulta 'texto SQL sobre FuncSalario': " + Texts().UnknownColumn("Nada"));
  // This text has no From clause, so the message says only 'texto SQL', without a table name.
  EXPECT_EXCEPTION_MESSAGE(Open("Select 1; Drop Table FuncSalario"),
                           "Erro na consulta 'texto SQL': o texto contém mais de um comando SQL");
  EXPECT_EXCEPTION_MESSAGE(Open("-- nada"), "Erro na consulta 'texto SQL': o texto não contém um comando SQL");
  // A trailing semicolon and comment are no second command.
  EXPECT_EQ(Open("Select 1 A; -- fim")->FieldByName("A").AsInteger(), 1);
  // Six rows also show that the Drop Table refused above did not run.
  EXPECT_EQ(Open("Select Count(*) N From FuncSalario")->FieldByName("N").AsInteger(), 6);
}

// A refresh sent ahead gives the rows of the values it binds itself. On a
// server the run sent is the run the refresh reads when the values agree;
// SQLite has nothing to send, and every refresh runs.
TEST_P(Salaries, ARefreshSentAheadGivesTheRowsOfTheValuesItBinds) {
  auto ds = Nutildb::ExecutarSQL(kByContract, &Contract(1, 10), true, true, -1, "DataInicial", nullptr, true);
  const bool server = Texts().SendsAhead();
  // Counts only executions, since the log also records prepares.
  const auto executions = [this] {
    const auto& log = Db().Log().Entries();
    return std::count_if(log.begin(), log.end(), [](const auto& e) { return e.kind == StatementLogEntry::Kind::Execute; });
  };
  struct Case {
    std::pair<int, int> sent, refreshed;  // company and contract
    const char* dates;
    // One execution when the values sent are those refreshed, even if they find no rows, as for
    // 9/9. Two when they differ: the run sent holds other rows, so the refresh needs its own.
    int serverExecutions;
  };
  const Case cases[] = {
      {{2, 10}, {2, 10}, "01/07/2019 01/08/2019 01/09/2019", 1},
      {{2, 10}, {1, 20}, "01/05/2021", 2},
      {{1, 20}, {1, 10}, "01/01/2020 01/03/2020", 2},
      {{9, 9}, {9, 9}, "", 1},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so the count covers just its own send and refresh.
    Db().Log().Clear();
    Db().Log().Enable(true);
    Nutildb::AnteciparSQL(ds.get(), &Contract(c.sent.first, c.sent.second));
    // With nothing sent on SQLite, the single execution expected there after the refresh is the
    // refresh's own.
    if (!server) {
      EXPECT_EQ(executions(), 0);
    }
    Nutildb::RefreshSQL(ds.get(), &Contract(c.refreshed.first, c.refreshed.second), true);
    EXPECT_EQ(Dates(*ds), c.dates) << c.sent.first << "/" << c.sent.second;
    EXPECT_EQ(executions(), server ? c.serverExecutions : 1) << c.sent.first << "/" << c.sent.second;
  }

  // The values form, and the data as it is at the refresh: a change made in
  // between is seen.
  Nutildb::AnteciparSQL(ds.get(), std::vector<Variant>{1, 20});
  // The values agree this time, yet the June row must appear, so the result of a run sent before
  // this Insert cannot be served as it stands.
  Exec("Insert Into FuncSalario Values (1, 20, '2021-06-01', 2100)");
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{1, 20}, true);
  EXPECT_EQ(Dates(*ds), "01/05/2021 01/06/2021");
  Db().Log().Enable(false);

  // Sent and never read: the dataset still goes, and the connection serves on.
  Nutildb::AnteciparSQL(ds.get(), &Contract(2, 10));
  // The dataset goes while its run is still unread; the query after it uses the same connection
  // and must get its own two rows.
  Nutildb::DestruirSQL(ds);
  EXPECT_EQ(Open(kByContract, &Contract(1, 10))->RecordCount(), 2);
}

// Needs no database: the calls are refused before any statement could run.
TEST(DataServices, OnlyDatasetsOfTheServicesRefresh) {
  EXPECT_EXCEPTION_MESSAGE(Nutildb::CDS(nullptr), "Conjunto de dados não informado.");
  TnClientDataSet plain;
  // The messages quote this name, which is how a caller learns which dataset was wrong.
  plain.SetName("Solto");
  EXPECT_EXCEPTION_MESSAGE(Nutildb::RefreshSQL(&plain, nullptr, true),
                           "O conjunto de dados 'Solto' não foi aberto pelos serviços de dados.");
  EXPECT_EXCEPTION_MESSAGE(Nutildb::AnteciparSQL(&plain, nullptr),
                           "O conjunto de dados 'Solto' não foi aberto pelos serviços de dados.");
}

CTPS_ON_EVERY_DATABASE(Salaries);

struct TypeCase {
  const char* column;
  TFieldType type;
  const char* text;  // the field's text on the one row
};

// How SQLite's declared types and expression values give the column types;
// PostgreSQL's own types are in postgres_backend_test.cpp.
class ColumnTypes : public ctps::test::DatabaseTest {};

TEST_F(ColumnTypes, DeclaredTypesAndExpressionValuesDecide) {
  Exec("Create Table T (D Date, DT DateTime, TS Timestamp, I Integer, BI BigInt, R Real, N Numeric(18,2),"
       " DC Decimal(10,4), V Varchar(40), TX Text, DH Date)");
  // 8000000000 does not fit in 32 bits, yet its column is still ftInteger. The number 42 goes into
  // a Text column, which makes it text.
  Exec("Insert Into T Values ('2020-03-01', '2020-03-01 08:30:00', '2020-03-01T08:30:00', 7, 8000000000, 1.25,"
       " 12.5, 3, 'abc', 42, '2020-03-01 08:30:00')");
  auto ds = Open(
      "Select D, DT, TS, I, BI, R, N, DC, V, TX, DH, I + 1 EI, R * 2 ER, I / 2.0 EF, date(D, '+1 month') ED,"
      " datetime(D) EDT, 'x' || V ES, D || 'x' ENotDate, Null ENull, Coalesce(D, 'x') ECoal From T");
  // From EI on the columns are expressions without a declared type, so their values decide.
  // datetime(D) gives midnight: the type is date and time, though the text shows only the day.
  // '2020-03-01x' merely starts like a date and stays text, and a lone null decides nothing.
  const TypeCase cases[] = {
      {"D", TFieldType::ftDate, "01/03/2020"},
      {"DT", TFieldType::ftDateTime, "01/03/2020 08:30:00"},
      {"TS", TFieldType::ftDateTime, "01/03/2020 08:30:00"},
      {"I", TFieldType::ftInteger, "7"},
      {"BI", TFieldType::ftInteger, "8000000000"},
      {"R", TFieldType::ftFloat, "1,25"},
      {"N", TFieldType::ftFloat, "12,5"},
      {"DC", TFieldType::ftFloat, "3"},
      {"V", TFieldType::ftString, "abc"},
      {"TX", TFieldType::ftString, "42"},
      // A date column holds days, whatever text was stored in it.
      {"DH", TFieldType::ftDate, "01/03/2020"},
      {"EI", TFieldType::ftInteger, "8"},
      {"ER", TFieldType::ftFloat, "2,5"},
      {"EF", TFieldType::ftFloat, "3,5"},
      {"ED", TFieldType::ftDate, "01/04/2020"},
      {"EDT", TFieldType::ftDateTime, "01/03/2020"},
      {"ES", TFieldType::ftString, "xabc"},
      {"ENotDate", TFieldType::ftString, "2020-03-01x"},
      {"ENull", TFieldType::ftUnknown, ""},
      {"ECoal", TFieldType::ftDate, "01/03/2020"},
  };
  for (const TypeCase& c : cases) {
    TField& field = ds->FieldByName(c.column);
    EXPECT_EQ(field.DataType(), c.type) << c.column;
    EXPECT_EQ(field.AsString(), c.text) << c.column;
  }
  // The text alone could hide a time still kept in the value; this shows that the stored 08:30 is
  // really gone.
  EXPECT_EQ(ds->FieldByName("DH").AsDateTime(), EncodeDate(2020, 3, 1));
}

TEST_F(ColumnTypes, AnExpressionOfDatesIsADateColumnWithNullsAmongThem) {
  Exec("Create Table T (Id Integer, D Date)");
  Exec("Insert Into T Values (1, Null), (2, '2020-05-31'), (3, Null)");
  auto ds = Nutildb::ExecutarSQL("Select Id, date(D, 'start of month') M From T", nullptr, true, true, -1, "M",
                                 nullptr, true);
  TField& m = ds->FieldByName("M");
  EXPECT_EQ(m.DataType(), TFieldType::ftDate);
  // Keyed on a date column: nulls first, then by date value.
  EXPECT_TRUE(m.IsNull());
  // Both ends of the range are included. The start of the month of 2020-05-31 is 2020-05-01, so a
  // range from 1 May to 1 May keeps row 2 and leaves out the two nulls.
  Nutildb::CDS(ds.get()).SetRange({Variant::FromDate(EncodeDate(2020, 5, 1))}, {Variant::FromDate(EncodeDate(2020, 5, 1))});
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldByName("Id").AsInteger(), 2);
}

TEST_F(ColumnTypes, AnUndecidedOrNarrowColumnIsSettledByALaterRun) {
  // Numeric affinity stores whole amounts as integers, so a sum may come
  // back whole for one contract and with cents for the next.
  Exec("Create Table T (Contrato Integer, D Date, V Numeric(18,2))");
  Exec("Insert Into T Values (1, Null, 100), (1, Null, 200), (2, '2020-02-10', 10.25)");
  // Expression columns, as the union values' sums and month starts are.
  const std::string text =
      "Select date(D, 'start of month') M, Cast(Sum(V) As Numeric(18,2)) S From T Where Contrato = :C"
      " Group By M";
  auto ds = Nutildb::ExecutarSQL(text, std::vector<Variant>{1}, true, true, -1, "S", nullptr, true);
  // Contract 1 has only null dates, so M stays undecided, and 100 + 200 gives a whole 300, so S
  // starts as an integer column.
  EXPECT_EQ(ds->FieldByName("M").DataType(), TFieldType::ftUnknown);
  EXPECT_EQ(ds->FieldByName("S").DataType(), TFieldType::ftInteger);
  EXPECT_EQ(ds->FieldByName("S").AsFloat(), 300);
  const int64_t prepared = Db().PrepareCount();

  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{2}, true);
  // Contract 2 turns M into a date and S into a float in the open dataset, with no new prepare and
  // with the key on S kept.
  EXPECT_EQ(Db().PrepareCount(), prepared);
  EXPECT_EQ(Nutildb::CDS(ds.get()).GetIndexFieldNames(), "S");
  EXPECT_EQ(ds->FieldByName("M").DataType(), TFieldType::ftDate);
  EXPECT_EQ(ds->FieldByName("M").AsDateTime(), EncodeDate(2020, 2, 1));
  EXPECT_EQ(ds->FieldByName("S").DataType(), TFieldType::ftFloat);
  EXPECT_EQ(ds->FieldByName("S").AsFloat(), 10.25);

  // Once settled, a run of nulls and whole sums keeps the types.
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{1}, true);
  // The sum is a whole 300 again, but a float column does not narrow back to integer, nor does a
  // date column become undecided.
  EXPECT_EQ(ds->FieldByName("M").DataType(), TFieldType::ftDate);
  EXPECT_EQ(ds->FieldByName("S").DataType(), TFieldType::ftFloat);
  EXPECT_EQ(ds->FieldByName("S").AsFloat(), 300);
}

TEST_F(ColumnTypes, ALaterRowOfTheSameRunSettlesTheTypeOfTheRowsBeforeIt) {
  // Whole amounts first, a fraction last: the first rows were already
  // stored as whole numbers when the fraction came. An expression of ISO
  // dates meets a text that is no date: every row keeps the text it had.
  Exec("Create Table T (Id Integer, V Numeric(18,2), D Varchar(20))");
  // 3000000000 is beyond 32 bits, so turning the stored whole numbers into floats must not pass
  // through a narrower integer.
  Exec("Insert Into T Values (1, 100, '2020-03-01'), (2, 3000000000, '2020-04-01'), (3, 10.25, 'sem data')");
  // Trim makes E an expression, so its type comes from the values: two ISO dates, then a text that
  // is none. The first two rows must read 2020-03-01 and 2020-04-01, not the day-first form of a
  // date field.
  auto ds = Open("Select Id, V, Trim(D) E From T Order By Id");
  EXPECT_EQ(ds->FieldByName("V").DataType(), TFieldType::ftFloat);
  EXPECT_EQ(ds->FieldByName("E").DataType(), TFieldType::ftString);
  const std::vector<std::pair<double, std::string>> expected = {
      {100, "2020-03-01"}, {3000000000.0, "2020-04-01"}, {10.25, "sem data"}};
  for (const auto& [value, text] : expected) {
    ASSERT_FALSE(ds->Eof());
    EXPECT_EQ(ds->FieldByName("V").AsFloat(), value);
    EXPECT_EQ(ds->FieldByName("E").AsString(), text);
    ds->Next();
  }
  EXPECT_TRUE(ds->Eof());
}

TEST_F(ColumnTypes, ARunRefusedHalfwayLeavesTheRowsBeforeItAndTheNextRunWorks) {
  Exec("Create Table T (Contrato Integer, D Date)");
  // D sorts as text, and '2020-02-29' comes before '29/02/2020', so contract 2 delivers a good row
  // before the bad one stops the run.
  Exec("Insert Into T Values (1, '2020-01-31'), (2, '2020-02-29'), (2, '29/02/2020'), (3, '2020-03-31')");
  auto ds = Nutildb::ExecutarSQL("Select Contrato, D From T Where Contrato = :C Order By D",
                                 std::vector<Variant>{1}, true, true, -1, "", nullptr, true);
  EXPECT_EXCEPTION_MESSAGE(Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{2}, true),
                           "Erro na consulta 'texto SQL sobre T': o valor '29/02/2020' da coluna 'D' não é uma data.");
  // The good row already read for contract 2 is dropped as well: the dataset still shows the
  // single row of contract 1.
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldByName("D").AsDateTime(), EncodeDate(2020, 1, 31));
  // The statement was let go halfway, so it runs again from the start.
  Nutildb::RefreshSQL(ds.get(), std::vector<Variant>{3}, true);
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldByName("D").AsDateTime(), EncodeDate(2020, 3, 31));
}

TEST_F(ColumnTypes, NotANumberOrInfinityAsTextInANumberColumnIsRefused) {
  // Numeric affinity keeps a text that does not look like a number as text.
  Exec("Create Table T (V Numeric(18,2))");
  for (const char* text : {"NaN", "-nan", "inf", "-Infinity", "INF"}) {
    Exec("Delete From T");
    Exec(std::string("Insert Into T Values ('") + text + "')");
    EXPECT_EXCEPTION_MESSAGE(Open("Select V From T"), std::string("Erro na consulta 'texto SQL sobre T': o valor '") +
                                                          text + "' da coluna 'V' não é um número.");
  }
}

TEST_F(ColumnTypes, TextThatIsNoDateInADateColumnIsRefused) {
  Exec("Create Table T (D Date)");
  // SQLite stores this text in a Date column without complaint, so the refusal can only come when
  // the row is read, here already at the first open.
  Exec("Insert Into T Values ('31/12/2020')");
  EXPECT_EXCEPTION_MESSAGE(Open("Select D From T"),
                           "Erro na consulta 'texto SQL sobre T': o valor '31/12/2020' da coluna 'D' não é uma data.");
}

}  // namespace
