// The demo database: its schema carries every stored query and the plug-in's
// own SQL texts, the generator is deterministic, and the data holds every
// kind of work-card entry the demo promises.
#include "demo/demo_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/data/Nutildb.h"
#include "host/data/backends/sqlite/sqlite_backend.h"
#include "host/data/sql_repository.h"
#include "host/dataset/client_dataset.h"
#include "host/sysutils/sysutils.h"
#include "support/shipped_queries.h"

namespace {

using nrw::data::Connection;
using nrw::demo::CreateDemoDatabase;
using nrw::demo::DemoOptions;

// Runs a query and gives the first column of its first row as an integer. A result without rows
// gives 0, so a caller cannot tell "no row" from a stored zero. The COUNT queries passed in by
// this suite yield one row even when nothing matches.
int64_t Scalar(Connection& db, const std::string& sql) {
  auto statement = db.Prepare(sql, "test");
  statement->Execute();
  if (!statement->Step()) return 0;
  return statement->Column(0).AsInteger();
}

// Every row of every table, in storage order, as one text.
std::string Dump(Connection& db) {
  // Equal dumps mean equal table names, equal values and equal scan order, because the whole
  // database is flattened into one string that the generator tests compare directly.
  std::string out;
  // Sorting by name fixes the order of the tables in the text, whatever order the schema creates
  // them in.
  auto tables = db.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", "tables");
  tables->Execute();
  // The names are collected first, so stepping through the catalogue is over before the table
  // queries start on the same connection.
  std::vector<std::string> names;
  while (tables->Step()) names.push_back(tables->Column(0).AsString());
  for (const std::string& table : names) {
    // The table name is joined into the text because SQL parameters cannot stand for identifiers.
    // With no ORDER BY, two databases holding the same rows in a different scan order give
    // different dumps.
    auto rows = db.Prepare("SELECT * FROM " + table, table);
    rows->Execute();
    out += "[" + table + "]\n";
    while (rows->Step()) {
      // The bar after each value keeps column borders visible: "ab", "c" becomes ab|c| while "a",
      // "bc" becomes a|bc|, so shifted text does not compare as equal.
      for (int c = 0; c < rows->ColumnCount(); ++c) out += rows->Column(c).AsString() + "|";
      out += "\n";
    }
  }
  return out;
}

// Each call opens a separate in-memory SQLite database and fills it, so databases made here share
// no rows. The caller owns the connection, and the data vanishes when it is destroyed.
std::unique_ptr<Connection> NewDemo(const DemoOptions& options) {
  auto db = nrw::data::OpenSqlite(":memory:");
  CreateDemoDatabase(*db, options);
  return db;
}

// The competence-month expression the report completes GRCS02 with.
const char* const kTerminationMonth =
    "case R.TipoRescisao when 1 then    {TIMESTAMPADD(DAY, - {EXTRACT(DAY, R.DataResc)} + 1, R.DataResc)}   "
    "else    {TIMESTAMPADD(DAY, - {EXTRACT(DAY, R.DataPgtoResc)} + 1, R.DataPgtoResc)} end ";

// Puts `with` in place of the single %s of a query text: "Where A = 1 %s" filled with "And B = 2"
// gives "Where A = 1 And B = 2". It is plain text replacement, with no quoting or escaping.
std::string Fill(std::string text, const std::string& with) {
  const auto at = text.find("%s");
  if (at == std::string::npos) throw Exception("no %s in the text");
  text.replace(at, 2, with);
  // This looks at the text after the replacement, so it rejects a second placeholder and also a
  // percent sign brought in by `with`, such as a LIKE 'A%' condition.
  if (text.find('%') != std::string::npos) throw Exception("a second % in the text");
  return text;
}

// Building the demo is done once for the suite, and its tests share that one database. They must
// therefore only read from it: a row changed by one test would alter the counts another one
// expects. What is set anew for each test is the global state of Nutildb, which has to point at
// this database while queries run.
class DemoDatabaseTest : public ::testing::Test {
 protected:
  // The suite outlives any single fixture object, so the connection is released into a raw static
  // pointer; from here on TearDownTestSuite is responsible for deleting it.
  static void SetUpTestSuite() { db_ = NewDemo(DemoOptions{}).release(); }
  static void TearDownTestSuite() {
    // By now the TearDown of the last test has already taken the connection out of Nutildb, so no
    // default connection is left pointing at the deleted object.
    delete db_;
    db_ = nullptr;
  }
  // Both settings are needed before a test calls Nutildb: the connection says where a query runs,
  // and the repository says where the text behind a name such as GRCS02 is found.
  void SetUp() override {
    Nutildb::SetDefaultConnection(db_);
    nrw::data::SetRepository(nrw::data::SqlRepository({ctps::test::ShippedQueryFolder()}));
  }
  // Clears the global pointer after each test, so that tests outside this fixture do not run on a
  // database they did not choose.
  void TearDown() override { Nutildb::SetDefaultConnection(nullptr); }

  Connection& Db() { return *db_; }
  int64_t Count(const std::string& sql) { return Scalar(*db_, sql); }

  // Shared by the tests of the suite and owned by the suite's set-up and tear-down; valid only
  // between those two calls.
  static Connection* db_;
};

Connection* DemoDatabaseTest::db_ = nullptr;

// What one stored query must deliver. The test compares these values with the opened dataset, so a
// change to a shipped query's columns or key has to be repeated here.
struct QueryCase {
  const char* name;
  const char* key;  // the dataset's key list, "" where the query has none
  // The full set of columns: their number must equal the dataset's field count, so an added column
  // fails just as a missing one does. Names are looked up one by one, so their position is not
  // checked.
  std::vector<const char*> columns;
};

// The table is built on the first call and returned by reference. Where an entry names a key, that
// key is also the first column listed, which is the one the row order is checked on.
const std::vector<QueryCase>& StoredQueries() {
  static const std::vector<QueryCase> cases = {
      {"FuncSalario05", "fsDataInicial",
       {"fsDataInicial", "fsValorSal", "fsTipoSalario", "fsCodigoMotivo", "motDescrMotivo", "fsCodigoEstrutSal",
        "fsCodigoTabSal", "fsDataEfeito", "fsPercAumento"}},
      {"Afastamento16", "afDataAfast", {"afDataAfast", "afDataTermino", "afCodigoSit", "sitDescrSit"}},
      {"ListarFerias01", "",
       {"DataInicial", "DataFinal", "DataInicialFerias", "DataFinalFerias", "DiasFerias", "DiasAbono", "TipoFerias",
        "SitPeriodo"}},
      {"GRCS02", "", {"sNomeSind", "pcCompet", "gcTipoGRCS", "sumValorContrib"}},
      {"FuncCargo06", "fcDataInicial",
       {"fcDataInicial", "fcCodigoCargo", "carDescrCargo", "fcCodigoMotivo", "motDescrMotivo", "carCBO"}},
      {"FuncEscala06", "feDataInicial",
       {"feDataInicial", "feCodigoEscala", "esDescrEscala", "esCargaHorMensal", "esCargaHorDiaria"}},
      {"FuncLocal07", "flDataTransf",
       {"flDataTransf", "flCodigoEstab", "esNomeFantasia", "flClassifOrgan", "organDescrOrgan", "esInscrFederal"}},
      {"FuncEstabil05", "feDataInicial", {"feDataInicial", "feDataFinal", "feCodigoEstabil", "estDescrEstabil"}},
      {"FuncAnotacao02", "faDataAnot", {"faDataAnot", "faCodigoAnot", "anotDescrAnot"}},
      {"Rescisao14", "",
       {"TIPOAFASTCAGED", "CODIGOCAUSA", "DESCRCAUSA", "AVISOPREVIO", "DATAAVPREVIO", "DIASAVISOTRAB", "DIASAVINDEN",
        "DIASAVREAV", "INICIOCONTAGEM"}},
  };
  return cases;
}

// Each per-contract query runs on the schema, names its columns as the
// report reads them, keeps the key list the report ranges on, delivers rows
// in key order, and finds rows somewhere in the demo.
TEST_F(DemoDatabaseTest, StoredQueriesReturnTheirColumnsForEveryContract) {
  // Pairs of company and contract number. The number alone does not identify a contract, since
  // each company counts from 1.
  std::vector<std::pair<int64_t, int64_t>> contracts;
  {
    // The inner block ends the life of this statement before the stored queries run on the same
    // connection. ORDER BY 1, 2 sorts by the two selected columns.
    auto all = Db().Prepare("SELECT CodigoEmpresa, CodigoFuncContr FROM FuncContrato ORDER BY 1, 2", "contracts");
    all->Execute();
    while (all->Step()) contracts.emplace_back(all->Column(0).AsInteger(), all->Column(1).AsInteger());
  }
  // The suite's database is built from the default options, so changing the default number of
  // contracts means changing the 40 here and in the main query's test.
  ASSERT_EQ(contracts.size(), 40u);

  for (const QueryCase& q : StoredQueries()) {
    SCOPED_TRACE(q.name);
    std::string sql = q.name;
    // GRCS02 has a %s that must be filled before it can run, so its text is fetched and completed
    // first. The other queries are passed by name, and ExecutarSQL accepts either form.
    if (std::string(q.name) == "GRCS02") sql = Fill(Nutildb::PegarSQL(q.name), kTerminationMonth);
    // One dataset serves all contracts of a query, so the columns are checked after refreshes as
    // well as after the first opening.
    std::unique_ptr<TDataSet> ds;
    int64_t rows = 0;
    for (const auto& [empresa, contrato] : contracts) {
      // The values are given without names, so their order matters: company first, then contract.
      const std::vector<Variant> values{Variant(empresa), Variant(contrato)};
      // The first contract opens the dataset; the other 39 only refresh it with new values.
      if (!ds) ds = Nutildb::ExecutarSQL(sql, values, true, true, -1, "", nullptr, true);
      else Nutildb::RefreshSQL(ds.get(), values, true);
      // A wrong field count ends the whole test at once, while a missing name below is reported
      // and the loop goes on.
      ASSERT_EQ(ds->FieldCount(), static_cast<int>(q.columns.size()));
      for (std::size_t i = 0; i < q.columns.size(); ++i)
        EXPECT_TRUE(ds->FindField(q.columns[i]) != nullptr) << q.columns[i];
      // Rows come in the order of the query's first column (its key).
      TDateTime previous = -1e9;
      // The row count is raised in the loop header, so rows that the body leaves early through
      // `continue` are counted too. `previous` starts afresh for each contract, because the dates
      // of one contract say nothing about those of the next.
      for (ds->First(); !ds->Eof(); ds->Next(), ++rows) {
        const TField& first = ds->Fields(0);
        // Order can be compared here only when the first column is a date. For other queries the
        // rows are merely counted.
        if (first.DataType() != TFieldType::ftDate && first.DataType() != TFieldType::ftDateTime) continue;
        // Equal neighbouring dates are accepted; a date before its predecessor fails.
        EXPECT_GE(first.AsDateTime(), previous) << empresa << "/" << contrato;
        previous = first.AsDateTime();
      }
    }
    // Read after the last refresh, so the key list must survive the refreshes and not just be set
    // at opening.
    EXPECT_EQ(Nutildb::CDS(ds.get()).GetIndexFieldNames(), q.key);
    // The total runs over all contracts: a single contract may have no leave or no termination,
    // but a query that finds nothing for any of the 40 fails.
    EXPECT_GT(rows, 0);
  }
}

// The main query carries one %s, which takes either nothing or further conditions. Both uses are
// run here: the first must list every contract of the demo, the second exactly one.
TEST_F(DemoDatabaseTest, MainQueryTakesTheSelectionFilter) {
  const std::string text = Nutildb::PegarSQL("ContratosCTPS01");
  auto all = Nutildb::ExecutarSQL(Fill(text, ""), std::vector<Variant>{}, true, true, -1, "", nullptr, true);
  EXPECT_EQ(all->RecordCount(), 40);
  for (const char* column : {"REGISTROINFORMAT", "LIVROREG", "FOLHALIVROREG", "FICHAREG", "CodigoConselho",
                             "CodigoEmpresa", "CodigoFuncContr", "DataAdm", "DataDem", "NomeFunc", "NumeroCTPS",
                             "SerieCTPS", "UFCTPS", "PIS", "NomeEmpresa", "CNPJ"})
    EXPECT_TRUE(all->FindField(column) != nullptr) << column;
  // SQLite has no storage class for dates, so this type has to be supplied by the layers above it;
  // the check notices if the column arrives as plain text.
  EXPECT_EQ(all->FieldByName("DataAdm").DataType(), TFieldType::ftDate);

  // The filter starts with And because it continues a condition already in the text, and it relies
  // on the alias FC for the contract table. Company and number are both needed to get down to one
  // row.
  auto one = Nutildb::ExecutarSQL(Fill(text, " And FC.CodigoEmpresa = 2 And FC.CodigoFuncContr = 3"),
                                  std::vector<Variant>{}, true, true, -1, "", nullptr, true);
  // Stops the test when the row is absent, so that the field below is not read from an empty
  // dataset.
  ASSERT_EQ(one->RecordCount(), 1);
  EXPECT_EQ(one->FieldByName("CodigoFuncContr").AsInteger(), 3);
}

// The texts the report builds itself name tables and columns of the
// schema; over the demo they find its teachers and union contributions.
TEST_F(DemoDatabaseTest, ReportOwnTextsRunOnTheSchema) {
  // Each text uses the alias FC and has one %s after its Where, so the same condition fits all
  // three. The rates text joins only the highest SEQ of a date: with entries 1 and 2 on one day,
  // the rates of entry 2 are read.
  const struct {
    const char* what;
    const char* sql;
  } texts[] = {
      {"teacher contracts",
       "Select FCP.CodigoEmpresa, FCP.CodigoFuncContr From FuncContrato FC Join FuncContratoProf FCP on "
       "FCP.CodigoEmpresa = FC.CodigoEmpresa And FCP.CodigoFuncContr = FC.CodigoFuncContr Where FC.FormaCalculo In "
       "(2, 3)  %s group by FCP.CodigoEmpresa, FCP.CodigoFuncContr"},
      {"teacher hours",
       "Select FCP.CodigoEmpresa, FCP.CodigoFuncContr, FCP.DataInicial, FCP.QtdeHoraDiurna, FCP.QtdeHoraNoturna, "
       "(FCP.QtdeHoraDiurna + FCP.QtdeHoraNoturna) QtdeHoraDiaria, FCP.CodigoProfTipoAula, PTA.DescrProfTipoAula "
       "From FuncContrato FC Join FuncContratoProf FCP on FCP.CodigoEmpresa = FC.CodigoEmpresa And "
       "FCP.CodigoFuncContr = FC.CodigoFuncContr Join ProfTipoAula PTA on PTA.CodigoEmpresa = FCP.CodigoEmpresa And "
       "PTA.CodigoProfTipoAula = FCP.CodigoProfTipoAula Join FuncSalarioProf FSP on FSP.CodigoEmpresa = "
       "FC.CodigoEmpresa And FSP.CodigoFuncContr = FC.CodigoFuncContr And FSP.CodigoProfTipoAula = "
       "PTA.CodigoProfTipoAula And FSP.DataInicial = FCP.DataInicial Where FC.FormaCalculo In (2, 3)  %s "},
      {"teacher rates",
       "Select FC.CodigoEmpresa, FC.CodigoFuncContr, FSP.DataInicial, FSP.CodigoProfTipoAula, "
       "PTA.DescrProfTipoAula, FSP.ValorAula, M.CodigoMotivo, M.DescrMotivo, FS.DataEfeito From FuncContrato FC "
       "Join FuncSalario FS on FS.CodigoEmpresa = FC.CodigoEmpresa And FS.CodigoFuncContr = FC.CodigoFuncContr and "
       "FS.SEQ = (select max(FuB.SEQ)               from FuncSalario FuB               where FuB.DataInicial   = "
       "FS.DataInicial               and FuB.CodigoEmpresa = FS.CodigoEmpresa               and FuB.CodigoFuncContr "
       "= FS.CodigoFuncContr) Join FuncSalarioProf FSP on FSP.CodigoEmpresa = FS.CodigoEmpresa And "
       "FSP.CodigoFuncContr = FS.CodigoFuncContr and FSP.DataInicial = FS.DataInicial AND FSP.SEQFUNCSALARIO = "
       "FS.SEQ Join ProfTipoAula PTA on PTA.CodigoEmpresa = FC.CodigoEmpresa And PTA.CodigoProfTipoAula = "
       "FSP.CodigoProfTipoAula Join Motivo M on M.CodigoMotivo = FS.CodigoMotivo Where FC.FormaCalculo In (2, 3)  "
       "%s "},
  };
  // The run's admission bounds of the demo period.
  const std::string period = " And  FC.DataAdm >= '2024-01-01' And  FC.DataAdm <= '2024-12-31'";
  // With the admission bounds filled in, a text passes only if some teacher admitted during 2024
  // meets all its joins; teachers admitted earlier do not count.
  for (const auto& t : texts) {
    SCOPED_TRACE(t.what);
    // These texts have no parameters, hence the null in place of the values.
    auto ds = Nutildb::ExecutarSQL(Fill(t.sql, period), nullptr, true, false, -1, "", nullptr, true);
    EXPECT_GT(ds->RecordCount(), 0);
  }

  // Sums the contributions per union, month and guide type, sorted by month. It is run for
  // contract 2 of company 1, so that contract must keep having guides when the default plan
  // changes. The trailing underscore is there because `union` is a C++ keyword.
  auto union_ = Nutildb::ExecutarSQL(
      "Select        s.NomeSind sNomeSind,        pc.Compet pcCompet,        gc.TipoGRCS gcTipoGRCS,        "
      "Cast(Sum(ValorContrib) as Numeric(18,2)) sumValorContrib   from GRCS gc,        Sindicato s,        "
      "PeriodoCalculo pc  where gc.CodigoEmpresa = :CodigoEmpresa and gc.CodigoFuncContr = :CodigoFuncContr and "
      "gc.CodigoSind = s.CodigoSind and (gc.TipoGRCS In (1, 2, 3, 4, 5)) and pc.CodigoEmpresa = gc.CodigoEmpresa "
      "and pc.CodigoPerCalculo = gc.CodigoPerCalculo group by s.NomeSind, pc.Compet, gc.TipoGRCS order by 2 ",
      std::vector<Variant>{Variant(1), Variant(2)}, true, false, -1, "", nullptr, true);
  EXPECT_GT(union_->RecordCount(), 0);
  // The month has to stay a date after passing through GROUP BY.
  EXPECT_EQ(union_->FieldByName("pcCompet").DataType(), TFieldType::ftDate);
}

// What the demo promises to show, each as a count over the generated data
// that must not be zero (or must reach the number given).
TEST_F(DemoDatabaseTest, CoversEveryKindOfEntry) {
  // The SQL spells out the year 2024 and its last day as the emission date, so moving the demo's
  // period means editing these texts too. Dates are written year first, which makes comparison as
  // text follow the calendar.
  const struct {
    const char* what;
    const char* sql;
    // A lower bound, so the demo may grow freely. Together with COUNT(DISTINCT ...) over a closed
    // range it demands completeness: five distinct notice types between 0 and 4 can only be all of
    // them.
    int64_t atLeast;
  } cases[] = {
      {"two companies in one calculation group",
       "SELECT COUNT(*) FROM GrupoCalculoEmpresa G JOIN Empresa E ON E.CodigoEmpresa = G.CodigoEmpresa "
       "WHERE G.CodigoGrupoCalculo = 1", 2},
      {"registration card", "SELECT COUNT(*) FROM FuncContrato WHERE REGISTROINFORMAT = 1 AND FICHAREG <> ''", 1},
      {"registration book",
       "SELECT COUNT(*) FROM FuncContrato WHERE REGISTROINFORMAT <> 1 AND LIVROREG <> '' AND FOLHALIVROREG <> ''", 1},
      {"admitted before the period", "SELECT COUNT(*) FROM FuncContrato WHERE DataAdm < '2024-01-01'", 1},
      {"admitted in the period",
       "SELECT COUNT(*) FROM FuncContrato WHERE DataAdm BETWEEN '2024-01-01' AND '2024-12-31'", 1},
      {"dismissed before the emission date", "SELECT COUNT(*) FROM FuncContrato WHERE DataDem < '2024-12-31'", 1},
      {"dismissed on the emission date", "SELECT COUNT(*) FROM FuncContrato WHERE DataDem = '2024-12-31'", 1},
      {"dismissed after the emission date", "SELECT COUNT(*) FROM FuncContrato WHERE DataDem > '2024-12-31'", 1},
      {"notice types 0 to 4 printed (dismissed before the emission date)",
       "SELECT COUNT(DISTINCT AvisoPrevio) FROM Rescisao WHERE DataResc < '2024-12-31' AND AvisoPrevio BETWEEN 0 AND 4",
       5},
      {"another notice type printed",
       "SELECT COUNT(*) FROM Rescisao WHERE DataResc < '2024-12-31' AND AvisoPrevio NOT BETWEEN 0 AND 4", 1},
      {"cause 32 (short form on the card)",
       "SELECT COUNT(*) FROM Rescisao R JOIN CausaRescisao C ON C.CodigoCausa = R.CodigoCausa "
       "WHERE C.TipoAfastCaged = 32 AND R.DataResc < '2024-12-31'", 1},
      {"notice counted from its own date and from the day after",
       "SELECT COUNT(DISTINCT InicioContagem) FROM Rescisao WHERE AvisoPrevio NOT IN (0, 3)", 2},
      {"further notice days", "SELECT COUNT(*) FROM Rescisao WHERE DiasAvReav > 0", 1},
      {"teachers of calculation forms 2 and 3 admitted in the period",
       "SELECT COUNT(DISTINCT FC.FormaCalculo) FROM FuncContrato FC WHERE FC.FormaCalculo IN (2, 3) "
       "AND FC.DataAdm >= '2024-01-01' AND EXISTS (SELECT 1 FROM FuncContratoProf P WHERE P.CodigoEmpresa = "
       "FC.CodigoEmpresa AND P.CodigoFuncContr = FC.CodigoFuncContr)", 2},
      {"a teacher without rates",
       "SELECT COUNT(*) FROM FuncContrato FC WHERE FC.FormaCalculo IN (2, 3) AND EXISTS (SELECT 1 FROM "
       "FuncContratoProf P WHERE P.CodigoEmpresa = FC.CodigoEmpresa AND P.CodigoFuncContr = FC.CodigoFuncContr) "
       "AND NOT EXISTS (SELECT 1 FROM FuncSalarioProf S WHERE S.CodigoEmpresa = FC.CodigoEmpresa AND "
       "S.CodigoFuncContr = FC.CodigoFuncContr)", 1},
      {"night classes", "SELECT COUNT(*) FROM FuncContratoProf WHERE QtdeHoraNoturna > 0", 1},
      {"a salary entry corrected on its date (SEQ 2)", "SELECT COUNT(*) FROM FuncSalario WHERE SEQ > 1", 1},
      {"every salary type 1 to 6", "SELECT COUNT(DISTINCT TipoSalario) FROM FuncSalario WHERE TipoSalario BETWEEN 1 AND 6",
       6},
      {"salary changes in the period with a known reason",
       "SELECT COUNT(DISTINCT S.CodigoMotivo) FROM FuncSalario S JOIN Motivo M ON M.CodigoMotivo = S.CodigoMotivo "
       "WHERE S.DataInicial BETWEEN '2024-01-01' AND '2024-12-31'", 4},
      {"leaves in the period",
       "SELECT COUNT(*) FROM Afastamento WHERE DataAfast BETWEEN '2024-01-01' AND '2024-12-31'", 5},
      {"an open leave", "SELECT COUNT(*) FROM Afastamento WHERE DataTermino IS NULL", 1},
      {"vacation taken in the period",
       "SELECT COUNT(*) FROM Ferias WHERE DataInicialFerias BETWEEN '2024-01-01' AND '2024-12-31'", 1},
      {"a period taken in two or more parts",
       "SELECT COUNT(*) FROM (SELECT 1 FROM Ferias GROUP BY CodigoEmpresa, CodigoFuncContr, DataInicial "
       "HAVING COUNT(*) >= 2)", 1},
      {"vacation with abono", "SELECT COUNT(*) FROM Ferias WHERE DiasAbono > 0", 1},
      {"collective vacation", "SELECT COUNT(*) FROM Ferias WHERE TipoFerias = 2", 1},
      {"a period still owed", "SELECT COUNT(*) FROM PeriodoAquisitivo WHERE SitPeriodo = 3", 1},
      {"an owed period with nothing taken",
       "SELECT COUNT(*) FROM PeriodoAquisitivo P WHERE SitPeriodo = 3 AND NOT EXISTS (SELECT 1 FROM Ferias F WHERE "
       "F.CodigoEmpresa = P.CodigoEmpresa AND F.CodigoFuncContr = P.CodigoFuncContr AND F.DataInicial = "
       "P.DataInicial)", 1},
      {"a vacation across the period start",
       "SELECT COUNT(*) FROM Ferias WHERE DataInicialFerias < '2024-01-01' AND DataFinalFerias >= '2024-01-01'", 1},
      {"a period lost through absences", "SELECT COUNT(*) FROM PeriodoAquisitivo WHERE SitPeriodo = 4", 1},
      {"several unions", "SELECT COUNT(DISTINCT CodigoSind) FROM GRCS", 3},
      {"every guide type 1 to 5", "SELECT COUNT(DISTINCT TipoGRCS) FROM GRCS WHERE TipoGRCS BETWEEN 1 AND 5", 5},
      {"two unions in one month of one contract",
       "SELECT COUNT(*) FROM (SELECT 1 FROM GRCS WHERE TipoGRCS = 4 GROUP BY CodigoEmpresa, CodigoFuncContr, "
       "CodigoPerCalculo HAVING COUNT(DISTINCT CodigoSind) > 1)", 1},
      {"termination guides of a month without union rows",
       "SELECT COUNT(*) FROM RescisaoGRCS RG WHERE NOT EXISTS (SELECT 1 FROM GRCS G JOIN PeriodoCalculo P ON "
       "P.CodigoEmpresa = G.CodigoEmpresa AND P.CodigoPerCalculo = G.CodigoPerCalculo WHERE G.CodigoEmpresa = "
       "RG.CodigoEmpresa AND G.CodigoFuncContr = RG.CodigoFuncContr AND strftime('%Y-%m', P.Compet) = "
       "strftime('%Y-%m', RG.DataResc))", 1},
      {"termination guides of a month with union rows",
       "SELECT COUNT(*) FROM RescisaoGRCS RG WHERE EXISTS (SELECT 1 FROM GRCS G JOIN PeriodoCalculo P ON "
       "P.CodigoEmpresa = G.CodigoEmpresa AND P.CodigoPerCalculo = G.CodigoPerCalculo WHERE G.CodigoEmpresa = "
       "RG.CodigoEmpresa AND G.CodigoFuncContr = RG.CodigoFuncContr AND strftime('%Y-%m', P.Compet) = "
       "strftime('%Y-%m', RG.DataResc))", 1},
      {"a complementary termination", "SELECT COUNT(*) FROM Rescisao WHERE TipoRescisao = 2", 1},
      {"position changes in the period",
       "SELECT COUNT(*) FROM FuncCargo WHERE DataInicial BETWEEN '2024-01-01' AND '2024-12-31'"
       " AND CodigoMotivo <> 1", 1},
      {"schedule changes in the period",
       "SELECT COUNT(*) FROM FuncEscala FE JOIN FuncContrato FC ON FC.CodigoEmpresa = FE.CodigoEmpresa AND "
       "FC.CodigoFuncContr = FE.CodigoFuncContr WHERE FE.DataInicial > FC.DataAdm AND FE.DataInicial >= '2024-01-01'", 1},
      {"transfers in the period",
       "SELECT COUNT(*) FROM FuncLocal FL JOIN FuncContrato FC ON FC.CodigoEmpresa = FL.CodigoEmpresa AND "
       "FC.CodigoFuncContr = FL.CodigoFuncContr WHERE FL.DataTransf > FC.DataAdm AND FL.DataTransf >= '2024-01-01'", 1},
      {"a workplace without trade name",
       "SELECT COUNT(*) FROM FuncLocal FL JOIN Estabelecimento E ON E.CodigoEmpresa = FL.CodigoEmpresa AND "
       "E.CodigoEstab = FL.CodigoEstab WHERE E.NomeFantasia IS NULL", 1},
      {"an open-ended stability", "SELECT COUNT(*) FROM FuncEstabil WHERE DataFinal IS NULL", 1},
      {"a stability spanning the period",
       "SELECT COUNT(*) FROM FuncEstabil WHERE DataInicial < '2024-01-01' AND DataFinal > '2024-12-31'", 1},
      {"annotations in the period",
       "SELECT COUNT(*) FROM FuncAnotacao WHERE DataAnot BETWEEN '2024-01-01' AND '2024-12-31'", 3},
  };
  // A failed expectation does not end the loop, so one run names every kind of entry that is
  // lacking.
  for (const auto& c : cases) EXPECT_GE(Count(c.sql), c.atLeast) << c.what;
}

// The options are given as number of contracts, then seed. The dumps compare whole databases; the
// second half compares contracts of databases that differ in size alone.
TEST(DemoGenerator, SameSeedSameRowsAndContractsDoNotDependOnTheirNumber) {
  // The temporary database lives until the end of the full expression, long enough for Dump to
  // copy its content into the string.
  const std::string a = Dump(*NewDemo({40, 7}));
  EXPECT_EQ(a, Dump(*NewDemo({40, 7})));
  EXPECT_NE(a, Dump(*NewDemo({40, 8})));

  // The first contracts of a larger database are those of a smaller one.
  auto small = NewDemo({20, 7});
  auto large = NewDemo({60, 7});
  // In SQL, joining text with NULL gives NULL, so without COALESCE every contract that has no
  // dismissal date would lose its name and admission as well.
  const char* const firstTwenty =
      "SELECT NomeFunc || DataAdm || COALESCE(DataDem, '') FROM FuncContrato ORDER BY CodigoEmpresa, CodigoFuncContr";
  // Returns the first `limit` contracts, by company and then by number, each as one string of
  // name, admission and dismissal.
  auto rows = [&](Connection& db, int limit) {
    auto s = db.Prepare(std::string(firstTwenty) + " LIMIT " + std::to_string(limit), "names");
    std::vector<std::string> out;
    s->Execute();
    while (s->Step()) out.push_back(s->Column(0).AsString());
    return out;
  };
  // The smaller list is not simply the start of the larger one. Rows are sorted by company first,
  // so the additional contracts of company 1 come before those of company 2 and push them back.
  // That is why each row is searched for in all 60 instead of being compared by position.
  const auto largeRows = rows(*large, 60);
  EXPECT_EQ(largeRows.size(), 60u);
  for (const std::string& row : rows(*small, 20))
    EXPECT_NE(std::find(largeRows.begin(), largeRows.end(), row), largeRows.end()) << row;
}

// A failing run must report by exception and leave the contracts already stored untouched.
TEST(DemoGenerator, FailureLeavesTheDatabaseAsItWas) {
  auto db = NewDemo({10, 1});
  // Taken before the failing call as the value to compare with afterwards.
  const int64_t before = Scalar(*db, "SELECT COUNT(*) FROM FuncContrato");
  // The tables exist already: the schema fails, and nothing of the second
  // run stays.
  EXPECT_THROW(CreateDemoDatabase(*db, {10, 2}), Exception);
  // Read through the same connection, so this also shows that it still answers queries after the
  // failure.
  EXPECT_EQ(Scalar(*db, "SELECT COUNT(*) FROM FuncContrato"), before);
  // A negative number of contracts ends in an exception as well.
  EXPECT_THROW(CreateDemoDatabase(*db, {-1, 1}), Exception);
}

}  // namespace
