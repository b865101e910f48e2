// Guide-type lists, workload texts and the vacation list.
#include "host/payroll/Xelosfuncoes_u.h"

#include <gtest/gtest.h>

#include "host/data/Nutildb.h"
#include "host/data/backends/sqlite/sqlite_backend.h"
#include "host/data/sql_repository.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/sysutils.h"
#include "support/shipped_queries.h"

namespace {

using Xelosfuncoes_u::BitLigado;
using Xelosfuncoes_u::FormatTime;
using Xelosfuncoes_u::ListarFerias;

// Entries are split on semicolons only, and blanks around each one are ignored, as are empty
// entries. An entry counts by its numeric value, so "02" turns on 2, while "1 2", "1,2" and "x"
// match no type and leave their valid neighbours working.
TEST(BitLigado, TrueExactlyForTheListedEntries) {
  const struct {
    const char* lista;
    const char* listed;  // which of 0..12 the list holds
  } cases[] = {
      {"1;2", "1,2"},        {";1;2;", "1,2"},      {" 2", "2"},          {"2 ;  5 ", "2,5"},
      {";;3;;", "3"},        {"   ", ""},            {" ; ;", ""},         {"", ""},
      {"12", "12"},          {"1;12", "1,12"},      {"02", "2"},          {"1,2", ""},
      {"1 2;4", "4"},        {"x;5", "5"},          {";1;2;3;4;5;", "1,2,3,4,5"},
      {"0", "0"},
  };
  for (const auto& c : cases) {
    // The commas at both ends make the search match whole numbers: "1,12" becomes ",1,12,", which
    // holds ",1," and ",12," but not ",2,". An empty list becomes ",,", where no number is found.
    const std::string listed = std::string(",") + c.listed + ",";
    for (int tipo = 0; tipo <= 12; ++tipo) {
      const bool expected = listed.find("," + std::to_string(tipo) + ",") != std::string::npos;
      EXPECT_EQ(BitLigado(c.lista, tipo), expected) << "'" << c.lista << "' asked for " << tipo;
    }
  }
}

// Minutes are divided by 60 and the fraction picture sets the decimals: 440 / 60 = 7.3333 gives
// "7,333" under "000". A '#' drops trailing zeros, and the comma too when no decimal is left, so
// 60 under "###" is "1". The sign must survive a zero whole part, as in "-0,500" for -30.
TEST(FormatTime, MinutesAsDecimalHours) {
  const struct {
    int64_t minutos;
    const char* inteiro;
    const char* fracao;
    const char* expected;
  } cases[] = {
      {440, "0", "000", "7,333"},
      {13200, "0", "000", "220,000"},
      {0, "0", "000", "0,000"},
      {30, "0", "000", "0,500"},
      {1, "0", "000", "0,017"},
      {50, "0", "000", "0,833"},
      {3, "0", "0", "0,1"},        // 0,05 hour: a tie, rounded up
      {59, "0", "0", "1,0"},       // 0,983 rounds into the next hour
      {90, "00", "", "01"},        // without decimals the hours are cut, not rounded
      {600000, "#,##0", "00", "10.000,00"},
      {30, "0", "0##", "0,5"},
      {60, "0", "###", "1"},
      {440, "0", "###", "7,333"},
      {-440, "0", "000", "-7,333"},
      {-30, "0", "000", "-0,500"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatTime(c.minutos, c.inteiro, c.fracao), c.expected)
        << c.minutos << " with '" << c.inteiro << "', '" << c.fracao << "'";
  // A fraction picture holding a separator, or one ten digits long, must raise an Exception
  // instead of giving a text.
  EXPECT_THROW(FormatTime(440, "0", "0,0"), Exception);
  EXPECT_THROW(FormatTime(440, "0", "0000000000"), Exception);
}

// Two contracts of one company: the list must hold only the asked one's
// periods, and the open-only filter must survive runs of closed periods,
// including a closed last one, where a careless delete loop skips or stops.
class VacationList : public ::testing::Test {
 protected:
  // ListarFerias takes no connection, so the default connection and the query repository must both
  // be set before a test calls it.
  void SetUp() override {
    connection_ = nrw::data::OpenSqlite(":memory:");
    Nutildb::SetDefaultConnection(connection_.get());
    nrw::data::SetRepository(nrw::data::SqlRepository({ctps::test::ShippedQueryFolder()}));
    // In date order, contract 10 has situations 2, 3, 4, 5, 3, 1, which puts two closed periods
    // between the open ones (3) and a closed one last. Only its first two periods have a Ferias
    // row. Contract 20 has an open period with the same dates as contract 10's fifth.
    connection_->ExecuteDirect(
        "CREATE TABLE PeriodoAquisitivo (CodigoEmpresa INTEGER, CodigoFuncContr INTEGER, DataInicial DATE,"
        " DataFinal DATE, DiasDireito INTEGER, SitPeriodo INTEGER);"
        "CREATE TABLE Ferias (CodigoEmpresa INTEGER, CodigoFuncContr INTEGER, DataInicial DATE,"
        " DataInicialFerias DATE, DataFinalFerias DATE, DiasFerias INTEGER, DiasAbono INTEGER,"
        " TipoFerias INTEGER);"
        "INSERT INTO PeriodoAquisitivo VALUES"
        " (1, 10, '2015-02-01', '2016-01-31', 30, 2), (1, 10, '2016-02-01', '2017-01-31', 30, 3),"
        " (1, 10, '2017-02-01', '2018-01-31', 30, 4), (1, 10, '2018-02-01', '2019-01-31', 30, 5),"
        " (1, 10, '2019-02-01', '2020-01-31', 30, 3), (1, 10, '2020-02-01', '2021-01-31', 30, 1),"
        " (1, 20, '2019-02-01', '2020-01-31', 30, 3);"
        "INSERT INTO Ferias VALUES"
        " (1, 10, '2015-02-01', '2016-03-01', '2016-03-20', 20, 10, 1),"
        " (1, 10, '2016-02-01', '2017-06-01', '2017-06-10', 10, 0, 2),"
        " (1, 20, '2019-02-01', '2020-03-01', '2020-03-30', 30, 0, 1);");
  }
  // The default is a raw pointer to the connection this fixture owns, so it is cleared before the
  // member is destroyed.
  void TearDown() override { Nutildb::SetDefaultConnection(nullptr); }

  // Walks the whole dataset and leaves it at the end; a caller that reads fields afterwards must
  // call First() again.
  static std::vector<std::string> Periods(TDataSet& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next())
      out.push_back(DateToStr(ds.FieldByName("DataInicial").AsDateTime()) + " " +
                    ds.FieldByName("SitPeriodo").AsString());
    return out;
  }

 private:
  std::unique_ptr<nrw::data::Connection> connection_;
};

TEST_F(VacationList, AllPeriodsOfTheContractInTheDocumentedColumns) {
  std::unique_ptr<TDataSet> ferias = ListarFerias(1, 10, false);
  const char* columns[] = {"DataInicial",     "DataFinal", "DataInicialFerias", "DataFinalFerias",
                           "DiasFerias",      "DiasAbono", "TipoFerias",        "SitPeriodo"};
  // Asserted, not just expected, because the loop below indexes eight fields.
  ASSERT_EQ(ferias->FieldCount(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(SameText(ferias->Fields(i).FieldName(), columns[i])) << i;
  // Periods without a Ferias row must be listed too: four of these six have none.
  EXPECT_EQ(Periods(*ferias), (std::vector<std::string>{"01/02/2015 2", "01/02/2016 3", "01/02/2017 4",
                                                        "01/02/2018 5", "01/02/2019 3", "01/02/2020 1"}));
  ferias->First();
  EXPECT_EQ(ferias->FieldByName("DiasFerias").AsInteger(), 20);
  // The stored code 1 comes out of the list as text.
  EXPECT_EQ(ferias->FieldByName("TipoFerias").AsString(), "Individual");
  // DestruirSQL takes the owning pointer itself and must leave it empty.
  Nutildb::DestruirSQL(ferias);
  EXPECT_FALSE(ferias);
}

TEST_F(VacationList, OnlyOpenPeriodsKeepsSituationThree) {
  std::unique_ptr<TDataSet> ferias = ListarFerias(1, 10, true);
  EXPECT_EQ(ferias->RecordCount(), 2);
  EXPECT_EQ(Periods(*ferias), (std::vector<std::string>{"01/02/2016 3", "01/02/2019 3"}));
  // Contract 10 has an open period starting on the same day, so a list filtered by date and
  // situation alone would show two rows here.
  std::unique_ptr<TDataSet> outro = ListarFerias(1, 20, true);
  EXPECT_EQ(Periods(*outro), (std::vector<std::string>{"01/02/2019 3"}));
  // A company without periods gives an empty dataset, not a null pointer.
  std::unique_ptr<TDataSet> nenhum = ListarFerias(2, 10, true);
  EXPECT_TRUE(nenhum->IsEmpty());
}

}  // namespace
