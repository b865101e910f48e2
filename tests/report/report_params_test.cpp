// The report's parameters: text values found by name without regard to
// case, the messages for a name or an index the report lacks, and the name
// limit.
#include "host/report/report_params.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "host/sysutils/date_time.h"

namespace {

// Runs the action and returns the message of the Exception it throws, so a test can compare the
// exact text. An exception of another type passes through and fails the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  // Reached when the action returns normally; the marker then shows up in the failed comparison as
  // the actual value.
  return "(no error)";
}

TEST(TnpqPowerParam, FindsNamesWithoutRegardToCase) {
  TnpqPowerParam params;
  params.Add("pDataInicial", TnpqParamKind::Date, "01/02/2020");
  params.SetValues("PDATAINICIAL", "03/04/2021");
  EXPECT_EQ(params.GetValues("pdatainicial"), "03/04/2021");
  // Still one item: SetValues found the declared one despite the different case instead of
  // creating a second.
  EXPECT_EQ(params.Count(), 1);
  EXPECT_EQ(params.Param("PdAtAiNiCiAl").Name(), "pDataInicial") << "keeps the spelling it was declared with";
  EXPECT_EQ(params.Param("pDataInicial").Kind(), TnpqParamKind::Date) << "setting a value keeps the kind";
}

TEST(TnpqPowerParam, ANameTheReportLacks) {
  TnpqPowerParam params;
  params.Add("pTipoCons", TnpqParamKind::Text, " ");
  EXPECT_EQ(ErrorOf([&] { params.GetValues("pNaoExiste"); }), "Parâmetro 'pNaoExiste' não existe no relatório.");
  EXPECT_EQ(ErrorOf([&] { params.Param("pNaoExiste"); }), "Parâmetro 'pNaoExiste' não existe no relatório.");
  // The lookup that reports a missing name with a null pointer, where GetValues and Param throw.
  EXPECT_EQ(params.ParamUnCheck("pNaoExiste"), nullptr);
  // The output parameters C1..C9 and R* come to exist when first set.
  params.SetValues("C1", "Salários");
  EXPECT_EQ(params.GetValues("c1"), "Salários");
  EXPECT_EQ(params.Param("C1").Kind(), TnpqParamKind::Text);
}

// Tests both sides of the limit: a name of 128 characters is stored and found, one of 129 is
// refused.
TEST(TnpqPowerParam, RefusesNamesOverTheShortStringLimit) {
  TnpqPowerParam params;
  const std::string longest(TnpqPowerParam::MaxNameLength, 'x');
  const std::string tooLong(TnpqPowerParam::MaxNameLength + 1, 'x');
  params.Add(longest, TnpqParamKind::Text, "ok");
  EXPECT_EQ(params.GetValues(longest), "ok");
  EXPECT_EQ(ErrorOf([&] { params.Add(tooLong, TnpqParamKind::Text, ""); }),
            "Nome de parâmetro com mais de 128 caracteres: '" + tooLong + "'.");
  // SetValues creates a name it does not find, so the limit has to hold on this path too.
  EXPECT_THROW(params.SetValues(tooLong, ""), Exception);
  EXPECT_THROW(params.Add("", TnpqParamKind::Text, ""), Exception);
  // Only the longest valid name is there; the refused calls left no item behind.
  EXPECT_EQ(params.Count(), 1);
}

TEST(TnpqPowerParam, RemoveForgetsTheNameAndKeepsTheOthersReachable) {
  TnpqPowerParam params;
  params.Add("pA", TnpqParamKind::Text, "a");
  params.Add("pRelatorioProfessor", TnpqParamKind::Text, "S");
  params.Add("pC", TnpqParamKind::Text, "c");
  // Held across the removal of an earlier item, to compare addresses afterwards.
  TnpqParamItem& kept = params.Param("pC");
  EXPECT_TRUE(params.Remove("PRELATORIOPROFESSOR"));
  EXPECT_FALSE(params.Remove("pRelatorioProfessor"));
  EXPECT_EQ(params.ParamUnCheck("pRelatorioProfessor"), nullptr);
  EXPECT_EQ(&params.Param("pC"), &kept) << "items do not move when another goes";
  EXPECT_EQ(params.Count(), 2);
  EXPECT_EQ(params.Items(0).Name(), "pA");
  // Positions close up after a removal: pC goes from index 2 to 1, although the object stays at
  // its address.
  EXPECT_EQ(params.Items(1).Name(), "pC");
  EXPECT_EQ(ErrorOf([&] { params.Items(2); }), "Parâmetro de índice 2 não existe: o total de parâmetros é 2.");
  EXPECT_EQ(ErrorOf([&] { params.Items(-1); }), "Parâmetro de índice -1 não existe: o total de parâmetros é 2.");
}

TEST(TnpqPowerParam, AddOfAnExistingNameReplacesItInPlace) {
  TnpqPowerParam params;
  TnpqParamItem& first = params.Add("pNumeroCopias", TnpqParamKind::Text, "1");
  TnpqParamItem& again = params.Add("PNUMEROCOPIAS", TnpqParamKind::Integer, "2");
  // The second Add overwrites kind and value in the same object, so a reference taken earlier sees
  // the new ones.
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(again.Kind(), TnpqParamKind::Integer);
  EXPECT_EQ(params.GetValues("pNumeroCopias"), "2");
  EXPECT_EQ(params.Count(), 1);
}

TEST(TnpqParamItem, ReadsItsTextAsADateOrANumber) {
  struct Case {
    const char* text;
    TDateTime date;
    int64_t integer;
  };
  // Each text is read both ways, and one that does not parse gives ZeroDate or 0 instead of an
  // error. Dates are day first, so " 1/2/2020 " is 1 February. A number must be the whole text:
  // "31/12/2020" gives 0, not 31.
  const Case cases[] = {
      {"31/12/2020", EncodeDate(2020, 12, 31), 0},
      {" 1/2/2020 ", EncodeDate(2020, 2, 1), 0},
      {"", ZeroDate, 0},
      {"31/02/2020", ZeroDate, 0},  // impossible date
      {"42", ZeroDate, 42},
      {" -7", ZeroDate, -7},
      {"1;2", ZeroDate, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The kind is Text in every case, so the conversions depend on the text and not on the
    // declared kind.
    const TnpqParamItem item("p", TnpqParamKind::Text, c.text);
    EXPECT_EQ(item.GetAsDate(), c.date);
    EXPECT_EQ(item.GetAsInteger(), c.integer);
    // The text comes back as given, outer spaces included; only the conversions ignore them.
    EXPECT_EQ(item.GetAsString(), c.text);
  }
}

}  // namespace
