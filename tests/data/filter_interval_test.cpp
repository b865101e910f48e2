/*
 * Checks how FilterInterval turns a list such as "1;3-5;8" into an SQL condition, first by its
 * exact text and then by the rows it selects. A call takes the columns, the list, one inclusion
 * kind per column (1 selects, 2 negates), whether to lead with " And ", and the agrupamento (on
 * short lists, 0 for equalities and 3 for In). ListOf and Numbers build the long lists, and
 * OrChainAndNesting measures the text written for them. The database tests compare the outcome
 * with fixed rows or with what ParseIntervalList read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
  // Lone numbers come before the ranges whatever their order in the list: "1;3-5;8" gives 1 and 8,
  // then 3 to 5. Entries are compared as numbers, so "7;7;007" is a single 7, and blank entries
  // are skipped.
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
  // The same list is applied to each column, and the kinds pair with the columns by position: A is
  // selected, B excluded.
  EXPECT_EQ(FilterInterval({"A", "B"}, "1", {1, 2}, true, 3), " And (A In (1)) And Not (B In (1))");
  // The empty list stays empty even with a conjunction: nothing to join.
  EXPECT_EQ(FilterInterval({"A"}, " ", {1}, true, 3), "");
}

// "a;b;c" from the numbers, and "a-b;c-d" from the pairs.
std::string ListOf(const std::vector<int64_t>& values) {
  std::string list;
  for (const int64_t v : values) list += (list.empty() ? "" : ";") + std::to_string(v);
  return list;
}
std::string ListOf(const std::vector<std::pair<int64_t, int64_t>>& ranges) {
  std::string list;
  for (const auto& [first, last] : ranges)
    list += (list.empty() ? "" : ";") + std::to_string(first) + "-" + std::to_string(last);
  return list;
}
std::vector<int64_t> Numbers(int64_t first, int64_t step, int count) {
  std::vector<int64_t> numbers;
  // A negative step counts down: (65, -1, 65) gives 65 to 1. The last number, first + step *
  // (count - 1), must fit in int64_t.
  for (int i = 0; i < count; ++i) numbers.push_back(first + step * i);
  return numbers;
}

// The most terms joined by Or inside one pair of parentheses, and the
// deepest nesting of parentheses.
std::pair<int, int> OrChainAndNesting(const std::string& sql) {
  // One counter for each open parenthesis, above a bottom one for text outside them all. The
  // parentheses must balance, since an extra closing one would leave no counter for back().
  std::vector<int> chains = {0};
  int longest = 0, deepest = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '(') chains.push_back(0);
    if (sql[i] == ')') chains.pop_back();
    // Separators are counted but terms returned, hence the + 1: "(A Or B Or C)" has two separators
    // and gives 3. Text with no Or gives 0.
    if (sql.compare(i, 4, " Or ") == 0) longest = std::max(longest, ++chains.back() + 1);
    deepest = std::max(deepest, static_cast<int>(chains.size()) - 1);
  }
  return {longest, deepest};
}

// Beyond 64 entries a list is written compactly, for either agrupamento:
// adjacent and overlapping entries joined, lone numbers in ascending In
// lists, then the longer runs.
TEST(FilterInterval, WritesALongListCompactly) {
  const auto commas = [](const std::vector<int64_t>& values) {
    std::string text;
    for (const int64_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
  };
  // 65 entries are the fewest that count as long. In the third form the run 5-20 takes in 10 and
  // 20, and 640-650 takes in 640, which leaves the 61 numbers 30 to 630. The last form ends at the
  // largest int64_t, where computing last + 1 to find a neighbour would overflow.
  const std::pair<std::string, std::string> forms[] = {
      {ListOf(Numbers(1, 2, 65)), "(C In (" + commas(Numbers(1, 2, 65)) + "))"},
      {ListOf(Numbers(65, -1, 65)), "(C Between 1 And 65)"},
      // 5-12, 10, 11-19 and 20 make one run; 640 lies inside 640-650.
      {ListOf(Numbers(10, 10, 64)) + ";11-19;5-12;640-650",
       "(C In (" + commas(Numbers(30, 10, 61)) + ") Or C Between 5 And 20 Or C Between 640 And 650)"},
      {ListOf(std::vector<std::pair<int64_t, int64_t>>(70, {9, 1})), "(C Between 9 And 1)"},
      {ListOf(Numbers(9223372036854775807 - 64, 1, 65)), "(C Between 9223372036854775743 And 9223372036854775807)"},
  };
  for (const auto& [list, condition] : forms) {
    for (const int agrupamento : {0, 3}) {
      EXPECT_EQ(FilterInterval({"C"}, list, {1}, false, agrupamento), condition)
          << list.substr(0, 40) << "... agrupamento " << agrupamento;
    }
  }
}

// However many entries, no chain of Or is longer than 64 and the nesting
// stays shallow; lone numbers go 500 to an In list.
TEST(FilterInterval, KeepsLongListsShallow) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  // Every third number is left out (1-2, 4-5, 7-8), so no two ranges touch and all 20,000 stay
  // separate.
  for (int64_t k = 0; k < 20000; ++k) pairs.emplace_back(3 * k + 1, 3 * k + 2);
  for (const std::string& list : {ListOf(pairs), ListOf(Numbers(2, 2, 20000))}) {
    const std::string sql = FilterInterval({"C"}, list, {1}, false, 0);
    const auto [chain, nesting] = OrChainAndNesting(sql);
    EXPECT_LE(chain, 64) << sql.substr(0, 200);
    // Two levels of 64 terms hold only 4,096 ranges, so 20,000 of them need a third level.
    EXPECT_LE(nesting, 4) << sql.substr(0, 200);
  }
  // 1,001 even numbers fill two In lists of 500, ending at 1000 and 2000, and leave 2002 alone in
  // a third.
  const std::string sql = FilterInterval({"C"}, ListOf(Numbers(2, 2, 1001)), {1}, false, 0);
  EXPECT_EQ(sql.substr(0, 13), "(C In (2,4,6,");
  EXPECT_NE(sql.find(",1000) Or C In (1002,"), std::string::npos) << sql;
  EXPECT_NE(sql.find(",2000) Or C In (2002))"), std::string::npos) << sql;
}

TEST(FilterInterval, RefusesEverythingElseQuotingTheText) {
  // One wrong entry refuses the whole list, as in "1;x". A minus sign is taken only between two
  // numbers, so "-1" and "1-" fail, and 9223372036854775808 is one past the largest int64_t.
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
  // Having no columns is an error, unlike an empty list, which gives an empty condition.
  EXPECT_EXCEPTION_MESSAGE(FilterInterval({}, "1", {}, false, 0), "FilterInterval: nenhuma coluna informada.");
}

TEST(IntervalList, ContainsValuesAndRangeEnds) {
  const nrw::data::IntervalList list = nrw::data::ParseIntervalList("2; 10-12");
  for (const int64_t v : {2, 10, 11, 12}) EXPECT_TRUE(list.Contains(v)) << v;
  for (const int64_t v : {1, 3, 9, 13}) EXPECT_FALSE(list.Contains(v)) << v;
  // Empty() being false does not mean that a given number is selected: this list is not Empty(),
  // yet holds neither 0 nor 1.
  const nrw::data::IntervalList none = nrw::data::ParseIntervalList(nrw::data::kEmptyIntervalList);
  EXPECT_FALSE(none.Empty());
  for (const int64_t v : {0, 1}) EXPECT_FALSE(none.Contains(v)) << v;
}

// The condition selects in the database what the list says.
class FilterIntervalInTheDatabase : public ctps::test::DatabaseTest {};

TEST_P(FilterIntervalInTheDatabase, SelectsTheListedRows) {
  Exec("Create Table T (C Integer)");
  Exec("Insert Into T Values (1),(2),(3),(4),(5),(6),(7),(8),(9)");
  // A reversed range such as 9-7 is accepted and selects nothing. In "2,2-3" the number 2 is
  // listed twice, but its row comes back once.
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

// Lists far longer than a chain of Or may be on SQLite: 5,000 separate
// numbers, 5,000 adjacent ones, 1,200 separate ranges, each over the rows
// 1 to one past its largest number. A long list is written alike for either
// agrupamento.
TEST_P(FilterIntervalInTheDatabase, TakesListsOfThousandsOfEntries) {
  Exec("Create Table T (C Integer)");
  std::vector<std::pair<int64_t, int64_t>> pairs;
  for (int64_t k = 0; k < 1200; ++k) pairs.emplace_back(3 * k + 1, 3 * k + 2);
  const std::pair<std::string, int64_t> cases[] = {
      {ListOf(Numbers(2, 2, 5000)), 10001},
      {ListOf(Numbers(5000, -1, 5000)), 5001},
      {ListOf(Numbers(4, 3, 4999)) + ";1-2", 15001},
      {ListOf(pairs), 3601},
  };
  for (const auto& [list, rows] : cases) {
    SCOPED_TRACE(list.substr(0, 40) + "...");
    Exec("Delete From T");
    // The recursion stops once X reaches rows, which fills T with 1 to rows, each once.
    Exec("With Recursive N(X) As (Select 1 Union All Select X + 1 From N Where X < " + std::to_string(rows) +
         ") Insert Into T Select X From N");
    const nrw::data::IntervalList parsed = nrw::data::ParseIntervalList(list);
    // Indexed by the number itself, so slot 0 stays unused and rows must be no less than the
    // largest number listed: 10001 covers the even numbers up to 10000.
    std::vector<bool> selected(rows + 1, false);
    for (const int64_t v : parsed.values) selected[v] = true;
    for (const auto& [first, last] : parsed.ranges) std::fill(selected.begin() + first, selected.begin() + last + 1, true);
    int64_t count = 0, sum = 0;
    for (int64_t v = 1; v <= rows; ++v)
      if (selected[v]) ++count, sum += v;
    // The sum catches a wrong number that the count alone would miss. Sum over no rows is null,
    // hence Coalesce.
    auto ds = Open("Select Count(*) N, Coalesce(Sum(C), 0) S From T Where 1 = 1" +
                   FilterInterval({"C"}, list, {1}, true, 0));
    EXPECT_EQ(ds->FieldByName("N").AsInteger(), count);
    EXPECT_EQ(ds->FieldByName("S").AsInteger(), sum);
    // Kind 2 must select exactly the other rows, which can hold because C has no nulls here: 10001
    // - 5000 = 5001 in the first case.
    auto excluded = Open("Select Count(*) N From T Where 1 = 1" + FilterInterval({"C"}, list, {2}, true, 3));
    EXPECT_EQ(excluded->FieldByName("N").AsInteger(), rows - count);
  }
}

CTPS_ON_EVERY_DATABASE(FilterIntervalInTheDatabase);

}  // namespace
