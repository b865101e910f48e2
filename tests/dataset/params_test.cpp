// Query parameters: look-up by name and the value each one binds.
#include <gtest/gtest.h>

#include "dataset_fixture.h"
#include "host/dataset/params.h"
#include "host/sysutils/sysutils.h"

using namespace dataset_test;

TEST(Params, NamesMatchWithoutRegardToCase) {
  TParams params;
  // The reference is held while a second parameter is created and then compared by address, so
  // adding a parameter must not move the ones already there.
  TParam& empresa = params.CreateParam(TFieldType::ftInteger, "CodigoEmpresa", TParamType::ptInput);
  params.CreateParam(TFieldType::ftInteger, "CodigoFuncContr", TParamType::ptInput);
  EXPECT_EQ(&params.ParamByName("codigoempresa"), &empresa);
  EXPECT_EQ(params.FindParam("CODIGOFUNCCONTR"), &params.Items(1));
  // Part of a name is no match. FindParam returns null for it, where ParamByName raises with the
  // name it was given.
  EXPECT_EQ(params.FindParam("Codigo"), nullptr);
  EXPECT_EQ(params.Count(), 2);
  EXPECT_EQ(ErrorOf([&] { params.Items(2); }), "Parâmetro de índice 2 não existe: o total de parâmetros é 2");
  EXPECT_EQ(ErrorOf([&] { params.ParamByName("TipoGRCS"); }), "Parâmetro 'TipoGRCS' não encontrado");
}

TEST(Params, BoundValueIsConvertedToTheDeclaredType) {
  struct Case {
    TFieldType type;
    Variant given;
    Variant bound;
  } cases[] = {
      {TFieldType::ftInteger, Variant("12"), Variant(12)},
      {TFieldType::ftInteger, Variant(" 12 "), Variant(12)},
      {TFieldType::ftInteger, Variant(12), Variant(12)},
      {TFieldType::ftInteger, Null(), Null()},
      {TFieldType::ftFloat, Variant("1,5"), Variant(1.5)},
      {TFieldType::ftString, Variant(12), Variant("12")},
      {TFieldType::ftDate, Variant("01/02/2020"), D(2020, 2, 1)},
      {TFieldType::ftDate, Variant("2020-02-01"), D(2020, 2, 1)},
  };
  // The kind is checked besides the value, so the text "12" cannot pass for the number 12. Null
  // stays null instead of becoming 0, and date text is taken both as day/month/year and as
  // year-month-day.
  for (const Case& c : cases) {
    TParam p("P", c.type, TParamType::ptInput);
    p.SetValue(c.given);
    const Variant bound = p.BoundValue();
    EXPECT_EQ(bound.kind(), c.bound.kind()) << c.given.AsString();
    EXPECT_TRUE(bound == c.bound) << c.given.AsString() << " bound as " << bound.AsString();
  }
}

// Setting text on an integer parameter neither converts nor raises. The conversion waits for
// AsInteger or BoundValue, so a list such as "1;2" can be stored and read back as text.
TEST(Params, IntegerParameterKeepsTextUntilItIsRead) {
  TParam p("pCodigoFuncContr", TFieldType::ftInteger, TParamType::ptInput);
  p.SetAsString("1;2");
  EXPECT_EQ(p.Value().kind(), Variant::Kind::String);
  EXPECT_EQ(p.AsString(), "1;2");
  EXPECT_THROW(p.AsInteger(), Exception);
  // Blanks around a number are ignored, as in " 12 ", but blanks alone do not become 0 or null.
  p.SetAsString(" ");
  EXPECT_THROW(p.BoundValue(), Exception) << "blank text is no number either";
  p.SetAsString("1;2");
  // The error names the parameter and quotes the text, so a failed binding can be traced to its
  // source.
  EXPECT_EQ(ErrorOf([&] { p.BoundValue(); }), "Parâmetro 'pCodigoFuncContr': '1;2' não é um valor inteiro válido");
}
