#include <gtest/gtest.h>

#include "host/data/Nutildb.h"
#include "host/data/sql_macros.h"
#include "support/test_database.h"

namespace {

using nrw::data::TranslateMacros;
using nrw::data::TranslateMacrosPostgres;
using nrw::data::TranslateMacrosSqlite;

// The first-day-of-the-month expression of the union-guide query, as the
// report hands it over.
const char* const kTerminationMonth =
    "case R.TipoRescisao when 1 then    {TIMESTAMPADD(DAY, - {EXTRACT(DAY, R.DataResc)} + 1, R.DataResc)}"
    "   else    {TIMESTAMPADD(DAY, - {EXTRACT(DAY, R.DataPgtoResc)} + 1, R.DataPgtoResc)} end ";

struct MacroCase {
  const char* macro;
  const char* sqlite;
  const char* postgres;
};

TEST(TranslateMacros, WritesEachDialect) {
  const MacroCase cases[] = {
      {"{EXTRACT(DAY, x)}", "CAST(strftime('%d', x) AS INTEGER)", "CAST(EXTRACT(DAY FROM x) AS INTEGER)"},
      {"{EXTRACT(MONTH, a.B)}", "CAST(strftime('%m', a.B) AS INTEGER)",
       "CAST(EXTRACT(MONTH FROM a.B) AS INTEGER)"},
      {"{ extract ( year , f(a, b) ) }", "CAST(strftime('%Y', f(a, b)) AS INTEGER)",
       "CAST(EXTRACT(YEAR FROM f(a, b)) AS INTEGER)"},
      {"{TIMESTAMPADD(DAY, 3, d)}", "date(d, (3) || ' days')",
       "CAST((d) + ((3) * INTERVAL '1 day') AS DATE)"},
      {"{TIMESTAMPADD(MONTH, -1, d)}", "date(d, (-1) || ' months')",
       "CAST((d) + ((-1) * INTERVAL '1 month') AS DATE)"},
      {"{TIMESTAMPADD(YEAR, n + 1, d)}", "date(d, (n + 1) || ' years')",
       "CAST((d) + ((n + 1) * INTERVAL '1 year') AS DATE)"},
      {"{TIMESTAMPADD(HOUR, 2, d)}", "datetime(d, (2) || ' hours')", "((d) + ((2) * INTERVAL '1 hour'))"},
      // Nested, with a comma inside a call and a brace inside a quoted text.
      {"{TIMESTAMPADD(DAY, {EXTRACT(DAY, coalesce(a, b))}, '{x}')}",
       "date('{x}', (CAST(strftime('%d', coalesce(a, b)) AS INTEGER)) || ' days')",
       "CAST(('{x}') + ((CAST(EXTRACT(DAY FROM coalesce(a, b)) AS INTEGER)) * INTERVAL '1 day') AS DATE)"},
      // Braces in quoted texts and comments are left alone.
      {"Select '{EXTRACT(DAY, x)}' -- {nada}\n", "Select '{EXTRACT(DAY, x)}' -- {nada}\n",
       "Select '{EXTRACT(DAY, x)}' -- {nada}\n"},
  };
  for (const MacroCase& c : cases) {
    EXPECT_EQ(TranslateMacrosSqlite(c.macro), c.sqlite) << c.macro;
    EXPECT_EQ(TranslateMacrosPostgres(c.macro), c.postgres) << c.macro;
    EXPECT_EQ(TranslateMacros(c.macro, "sqlite"), c.sqlite) << c.macro;
    EXPECT_EQ(TranslateMacros(c.macro, "postgresql"), c.postgres) << c.macro;
  }
}

TEST(TranslateMacros, TerminationMonthForPostgres) {
  EXPECT_EQ(TranslateMacrosPostgres(kTerminationMonth),
            "case R.TipoRescisao when 1 then    "
            "CAST((R.DataResc) + ((- CAST(EXTRACT(DAY FROM R.DataResc) AS INTEGER) + 1) * INTERVAL '1 day') AS DATE)"
            "   else    "
            "CAST((R.DataPgtoResc) + ((- CAST(EXTRACT(DAY FROM R.DataPgtoResc) AS INTEGER) + 1) * INTERVAL '1 day')"
            " AS DATE) end ");
}

TEST(TranslateMacros, RefusesBrokenMacrosQuotingThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"{FOO(x)}", "Macro SQL inválida '{FOO(x)}': macro desconhecida."},
      {"{EXTRACT(WEEK, x)}", "Macro SQL inválida '{EXTRACT(WEEK, x)}': unidade 'WEEK' desconhecida."},
      {"{EXTRACT(HOUR, x)}", "Macro SQL inválida '{EXTRACT(HOUR, x)}': EXTRACT aceita DAY, MONTH ou YEAR."},
      {"{EXTRACT(DAY)}", "Macro SQL inválida '{EXTRACT(DAY)}': EXTRACT leva 2 argumentos."},
      {"{TIMESTAMPADD(DAY, x)}", "Macro SQL inválida '{TIMESTAMPADD(DAY, x)}': TIMESTAMPADD leva 3 argumentos."},
      {"{EXTRACT(DAY, x)", "Macro SQL inválida '{EXTRACT(DAY, x)': esperava '}'."},
      {"{EXTRACT(DAY, (x)}", "Macro SQL inválida '{EXTRACT(DAY, (x)}': parêntese sem fechamento."},
      {"{x}", "Macro SQL inválida '{x}': esperava '(' depois do nome."},
  };
  for (const auto& [sql, message] : cases) {
    EXPECT_EXCEPTION_MESSAGE(TranslateMacrosSqlite(sql), message);
  }
  EXPECT_EXCEPTION_MESSAGE(TranslateMacros("x", "oracle"), "Dialeto SQL desconhecido: 'oracle'.");
}

class MacrosInTheDatabase : public ctps::test::DatabaseTest {
 protected:
  std::string Date(int y, int m, int d, double time = 0) { return Db().DateLiteral(EncodeDate(y, m, d) + time); }
};

TEST_P(MacrosInTheDatabase, TerminationMonthIsTheFirstDayOfTheMonthAndADate) {
  Exec("Create Table Rescisao (Id Integer, TipoRescisao Integer, DataResc Date, DataPgtoResc Date)");
  Exec("Insert Into Rescisao Values (1, 1, '2020-03-17', '2020-04-02'), (2, 2, '2020-03-17', '2020-04-30'),"
       " (3, 1, '2021-12-31', Null), (4, 1, '2024-02-29', Null), (5, 1, '2020-07-01', Null),"
       " (6, 2, '2020-07-01', Null)");
  auto ds = Open(std::string("Select Id, ") + kTerminationMonth + "Mes From Rescisao R Order By Id");
  TField& month = ds->FieldByName("Mes");
  EXPECT_EQ(month.DataType(), TFieldType::ftDate);
  const char* const expected[] = {"01/03/2020", "01/04/2020", "01/12/2021", "01/02/2024", "01/07/2020", ""};
  for (const char* text : expected) {
    ASSERT_FALSE(ds->Eof());
    EXPECT_EQ(month.AsString(), text) << "Id " << ds->FieldByName("Id").AsInteger();
    ds->Next();
  }
  EXPECT_TRUE(ds->Eof());
}

TEST_P(MacrosInTheDatabase, ExtractAndMoveByEveryUnit) {
  const std::string day = Date(2020, 3, 17);
  auto ds = Open("Select {EXTRACT(DAY, " + day + ")} D, {EXTRACT(MONTH, " + day + ")} M, {EXTRACT(YEAR, " + day +
                 ")} Y, {TIMESTAMPADD(DAY, -17, " + day + ")} D2, {TIMESTAMPADD(MONTH, 11, " + day +
                 ")} M2, {TIMESTAMPADD(YEAR, 1, " + Date(2020, 2, 29, 10.0 / 24) +
                 ")} Y2, {TIMESTAMPADD(HOUR, 3, " + Date(2020, 3, 17, 22.5 / 24) + ")} H2");
  EXPECT_EQ(ds->FieldByName("D").AsInteger(), 17);
  EXPECT_EQ(ds->FieldByName("M").DataType(), TFieldType::ftInteger);
  EXPECT_EQ(ds->FieldByName("M").AsInteger(), 3);
  EXPECT_EQ(ds->FieldByName("Y").AsInteger(), 2020);
  EXPECT_EQ(ds->FieldByName("D2").AsString(), "29/02/2020");
  EXPECT_EQ(ds->FieldByName("M2").AsString(), "17/02/2021");
  // Moving by days, months or years keeps to dates.
  EXPECT_EQ(ds->FieldByName("Y2").DataType(), TFieldType::ftDate);
  EXPECT_EQ(ds->FieldByName("H2").DataType(), TFieldType::ftDateTime);
  EXPECT_EQ(ds->FieldByName("H2").AsString(), "18/03/2020 01:30:00");
}

CTPS_ON_EVERY_DATABASE(MacrosInTheDatabase);

}  // namespace
