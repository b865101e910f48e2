#include <gtest/gtest.h>

#include "host/data/Nutilinclusao.h"
#include "host/data/interval_list.h"
#include "support/test_database.h"

namespace {

using Nutilinclusao::FilterInterval;

struct FilterCase {
  const char* list;
  int agrupamento;
  const char* condition;
};

TEST(FilterInterval, WritesListsAndRanges) {
  const FilterCase cases[] = {
      {"1;2;3;4;5", 3, "(C In (1,2,3,4,5))"},
      {"1;3-5;8", 3, "(C In (1,8) Or C Between 3 And 5)"},
      {" 1 , 3 - 5 ;8 ", 3, "(C In (1,8) Or C Between 3 And 5)"},
      {"3-5", 3, "(C Between 3 And 5)"},
      {"7", 3, "(C In (7))"},
      {"7;7;007", 3, "(C In (7))"},
      {"1;3-5;8", 0, "(C = 1 Or C = 8 Or C Between 3 And 5)"},
      {"12", 0, "(C = 12)"},
      {";1;;2;", 0, "(C = 1 Or C = 2)"},
      {"\t9223372036854775807", 0, "(C = 9223372036854775807)"},
      // What a selection without members is written as.
      {"1-0", 3, "(C Between 1 And 0)"},
      {"", 3, ""},
      {"   ", 0, ""},
      {" ; ", 0, ""},
  };
  for (const FilterCase& c : cases) {
    EXPECT_EQ(FilterInterval({"C"}, c.list, {1}, false, c.agrupamento), c.condition)
        << "'" << c.list << "' agrupamento " << c.agrupamento;
  }
}

TEST(FilterInterval, ConjunctionNegationAndSeveralColumns) {
  EXPECT_EQ(FilterInterval({"FC.CodigoEmpresa"}, "1;3", {1}, true, 0),
            " And (FC.CodigoEmpresa = 1 Or FC.CodigoEmpresa = 3)");
  EXPECT_EQ(FilterInterval({"gc.TipoGRCS"}, "2-3", {2}, false, 3), "Not (gc.TipoGRCS Between 2 And 3)");
  EXPECT_EQ(FilterInterval({"A", "B"}, "1", {1, 2}, true, 3), " And (A In (1)) And Not (B In (1))");
  // The empty list stays empty even with a conjunction: nothing to join.
  EXPECT_EQ(FilterInterval({"A"}, " ", {1}, true, 3), "");
}

TEST(FilterInterval, RefusesEverythingElseQuotingTheText) {
  const char* const bad[] = {
      "1) or (1=1", "1 or 1=1", "1;2'", "'1'", "abc", "1;x", "-1", "+1", "1-", "-", "1--2", "1-2-3",
      "1 2", "1.5", "(1)", "1;2)--", "1/*", "99999999999999999999", "9223372036854775808", "１",
  };
  for (const char* text : bad) {
    EXPECT_EXCEPTION_MESSAGE(FilterInterval({"C"}, text, {1}, false, 3), std::string("Intervalo inválido: '") + text + "'");
  }
}

TEST(FilterInterval, RefusesArgumentsOurOwnCodeGotWrong) {
  EXPECT_EXCEPTION_MESSAGE(FilterInterval({"C; Drop Table X"}, "1", {1}, false, 3),
                           "FilterInterval: nome de coluna inválido 'C; Drop Table X'.");
  EXPECT_EXCEPTION_MESSAGE(FilterInterval({"C"}, "1", {1}, false, 1), "FilterInterval: agrupamento 1 não suportado.");
  EXPECT_EXCEPTION_MESSAGE(FilterInterval({"C"}, "1", {3}, false, 0),
                           "FilterInterval: tipo de inclusão 3 não suportado.");
  EXPECT_EXCEPTION_MESSAGE(FilterInterval({}, "1", {}, false, 0), "FilterInterval: nenhuma coluna informada.");
}

TEST(IntervalList, ContainsValuesAndRangeEnds) {
  const nrw::data::IntervalList list = nrw::data::ParseIntervalList("2; 10-12");
  for (const int64_t v : {2, 10, 11, 12}) EXPECT_TRUE(list.Contains(v)) << v;
  for (const int64_t v : {1, 3, 9, 13}) EXPECT_FALSE(list.Contains(v)) << v;
  const nrw::data::IntervalList none = nrw::data::ParseIntervalList(nrw::data::kEmptyIntervalList);
  EXPECT_FALSE(none.Empty());
  for (const int64_t v : {0, 1}) EXPECT_FALSE(none.Contains(v)) << v;
}

// The condition selects in the database what the list says.
class FilterIntervalInTheDatabase : public ctps::test::DatabaseTest {};

TEST_P(FilterIntervalInTheDatabase, SelectsTheListedRows) {
  Exec("Create Table T (C Integer)");
  Exec("Insert Into T Values (1),(2),(3),(4),(5),(6),(7),(8),(9)");
  const std::pair<const char*, const char*> cases[] = {
      {"1;3-5;8", "1,3,4,5,8"}, {"9-7", ""}, {"1-0", ""}, {"2,2-3", "2,3"}};
  for (const auto& [list, expected] : cases) {
    for (const int agrupamento : {0, 3}) {
      auto ds = Open("Select C From T Where 1 = 1" + FilterInterval({"C"}, list, {1}, true, agrupamento) +
                     " Order By C");
      std::string got;
      for (; !ds->Eof(); ds->Next()) got += (got.empty() ? "" : ",") + ds->FieldByName("C").AsString();
      EXPECT_EQ(got, expected) << list << " agrupamento " << agrupamento;
    }
  }
}

CTPS_ON_EVERY_DATABASE(FilterIntervalInTheDatabase);

}  // namespace
