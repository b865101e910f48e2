// Reading and writing fields: texts per type, nulls, conversions, look-up by
// name and the errors a caller sees.
#include <gtest/gtest.h>

#include <string>

#include "dataset_fixture.h"
#include "host/dataset/client_dataset.h"
#include "host/sysutils/sysutils.h"

using namespace dataset_test;

namespace {

// A one-row dataset holding `value` in a column of `type`.
void OpenOne(TnClientDataSet& ds, TFieldType type, const Variant& value) {
  // The outer braces list the rows and the inner ones the values of a row. Open leaves the cursor
  // on that row, so callers read Fields(0) without calling First.
  ds.Open({{"F", type}}, {{value}});
}

}  // namespace

// Dates read as day/month/year, numbers with a decimal comma and no thousands separator. A
// date-time at midnight drops its time part, so the same day gives "01/02/2020" with or without a
// time column type.
TEST(FieldText, EachTypeReadsAsThePlatformWritesIt) {
  // Day and month differ on purpose in effect: 1 February reads "01/02/2020", and swapping them
  // would give "02/01/2020".
  const TDateTime day = EncodeDate(2020, 2, 1);
  struct Case {
    TFieldType type;
    Variant value;
    std::string text;
  } cases[] = {
      {TFieldType::ftDate, Variant::FromDate(day), "01/02/2020"},
      {TFieldType::ftDateTime, Variant::FromDate(day + EncodeTime(13, 5, 9)), "01/02/2020 13:05:09"},
      {TFieldType::ftDateTime, Variant::FromDate(day), "01/02/2020"},
      {TFieldType::ftFloat, Variant(1234.5), "1234,5"},
      {TFieldType::ftFloat, Variant(1234567.0), "1234567"},
      {TFieldType::ftFloat, Variant(0.1 + 0.2), "0,3"},
      {TFieldType::ftInteger, Variant(-42), "-42"},
      {TFieldType::ftString, Variant("Ação"), "Ação"},
      {TFieldType::ftBoolean, Variant(true), "True"},
  };
  // The sum 0.1 + 0.2 is not exactly 0.3 as a double, so "0,3" holds only while the text is
  // rounded to fewer digits than the double carries.
  for (const Case& c : cases) {
    TnClientDataSet ds;
    OpenOne(ds, c.type, c.value);
    EXPECT_EQ(ds.Fields(0).AsString(), c.text) << "expected " << c.text;
    EXPECT_FALSE(ds.Fields(0).IsNull()) << c.text;
  }
}

// The typed readers turn null into a plain zero or empty text without raising. A caller that must
// tell null from a stored 0 or "" has to ask IsNull or look at Value.
TEST(FieldText, NullReadsAsEmptyZeroAndTheZeroDate) {
  for (TFieldType type : {TFieldType::ftInteger, TFieldType::ftFloat, TFieldType::ftString, TFieldType::ftDate,
                          TFieldType::ftDateTime, TFieldType::ftBoolean}) {
    TnClientDataSet ds;
    OpenOne(ds, type, Null());
    const TField& f = ds.Fields(0);
    // The trace prints the number of the enumerator, which tells a failing type from the others in
    // the loop.
    SCOPED_TRACE(static_cast<int>(type));
    EXPECT_TRUE(f.IsNull());
    EXPECT_EQ(f.AsString(), "");
    EXPECT_EQ(f.AsInteger(), 0);
    EXPECT_EQ(f.AsFloat(), 0.0);
    EXPECT_EQ(f.AsDateTime(), ZeroDate);
    EXPECT_TRUE(f.Value().IsNull());
  }
}

// Open accepts text of any form in a string column; the conversion runs when AsInteger or AsFloat
// is called, and that is where bad text raises.
TEST(FieldRead, TextReadsAsANumberOnlyWhenItIsOne) {
  TnClientDataSet ds;
  ds.Open({{"Codigo", TFieldType::ftString}}, {{Variant("12")}, {Variant("1;2")}, {Variant("abc")}});
  // The field belongs to the dataset, not to a row: after each Next the same reference reads the
  // new current row.
  TField& f = ds.FieldByName("Codigo");
  EXPECT_EQ(f.AsInteger(), 12);
  EXPECT_EQ(f.AsFloat(), 12.0);
  ds.Next();
  // "1;2" must raise rather than read as 1, the number it starts with. AsString still works on the
  // same row.
  EXPECT_THROW(f.AsInteger(), Exception) << f.AsString();
  ds.Next();
  EXPECT_THROW(f.AsInteger(), Exception) << f.AsString();
  EXPECT_THROW(f.AsFloat(), Exception) << f.AsString();
}

TEST(FieldRead, DateFieldReadsAsItsDayCount) {
  TnClientDataSet ds;
  OpenOne(ds, TFieldType::ftDate, D(1900, 1, 1));
  // Day 0 of the platform's calendar is 30 December 1899, so 1 January 1900 is day 2. AsFloat
  // gives the same count.
  EXPECT_EQ(ds.Fields(0).AsDateTime(), 2.0);
  EXPECT_EQ(ds.Fields(0).AsFloat(), 2.0);
}

TEST(FieldLookup, NamesMatchWithoutRegardToCase) {
  TnClientDataSet ds;
  ds.Open({{"CodigoEmpresa", TFieldType::ftInteger}, {"fsValorSal", TFieldType::ftFloat}}, {{Variant(7), Variant(1.5)}});
  // Comparing addresses shows that the look-up returns the dataset's own field object, the one
  // Fields gives by position.
  EXPECT_EQ(&ds.FieldByName("codigoempresa"), &ds.Fields(0));
  EXPECT_EQ(&ds.FieldByName("FSVALORSAL"), &ds.Fields(1));
  EXPECT_EQ(ds.FieldByName("fsvalorsal").Index(), 1);
  // The look-up ignores case, but the name reported back keeps the spelling given to Open.
  EXPECT_EQ(ds.FieldByName("fsvalorsal").FieldName(), "fsValorSal");
  // FindField answers an unknown name with a null pointer, where FieldByName raises.
  EXPECT_EQ(ds.FindField("Nope"), nullptr);
  // A name that only shares a prefix or differs by a character is another name.
  EXPECT_EQ(ds.FindField("CodigoEmpres"), nullptr);
  EXPECT_EQ(ds.FindField("CodigoEmpresaX"), nullptr);
}

// A narrow dataset walks its names, a wide one looks them up in an index:
// both must find the same field for every spelling, the first of two
// columns of one name, and nothing once the columns are replaced.
TEST(FieldLookup, NarrowAndWideDataSetsFindTheSameFields) {
  for (const int width : {3, 24, 25, 60}) {
    SCOPED_TRACE("fields: " + std::to_string(width));
    std::vector<TFieldDef> defs;
    TRow row;
    // This gives Coluna0 to Coluna(width - 2), leaving one place for the repeated name. With width
    // 3 the columns are Coluna0, Coluna1 and COLUNA0.
    for (int i = 0; i < width - 1; ++i) {
      defs.push_back({"Coluna" + std::to_string(i), TFieldType::ftInteger});
      row.push_back(Variant(i));
    }
    // The last column repeats the name of the first, as a join without
    // aliases gives.
    defs.push_back({"COLUNA0", TFieldType::ftInteger});
    row.push_back(Variant(-1));
    TnClientDataSet ds;
    ds.Open(defs, {row});
    EXPECT_EQ(ds.FieldByName("coluna0").Index(), 0) << "the first of two columns of one name";
    // The last name that occurs once sits just before the repeated one: for width 25 that is
    // COLUNA23 at index 23.
    EXPECT_EQ(ds.FieldByName("COLUNA" + std::to_string(width - 2)).Index(), width - 2);
    EXPECT_EQ(ds.FindField("Coluna"), nullptr);
    EXPECT_EQ(ds.FindField("Coluna" + std::to_string(width)), nullptr);
    // Opening again with other columns must forget the old names; a look-up left over from the
    // first Open would still find Coluna1.
    ds.Open({{"Outra", TFieldType::ftString}}, {{Variant("x")}});
    EXPECT_EQ(ds.FindField("Coluna1"), nullptr);
    EXPECT_EQ(ds.FieldByName("OUTRA").AsString(), "x");
    // Going back to the first columns checks the change in the other direction too. defs and row
    // are needed here again, so the earlier Open must not move from them.
    ds.Open(defs, {row});
    EXPECT_EQ(ds.FindField("Outra"), nullptr);
    EXPECT_EQ(ds.FieldByName("coluna1").AsInteger(), 1);
  }
}

// Looking up a field needs columns but no rows, so the dataset is opened empty. The name set on
// the dataset becomes a prefix of the message; without one there is no prefix.
TEST(FieldLookup, MissingFieldIsNamedWithTheDataSetsName) {
  TnClientDataSet ds;
  ds.Open({{"A", TFieldType::ftInteger}}, {});
  EXPECT_EQ(ErrorOf([&] { ds.FieldByName("Nope"); }), "Campo 'Nope' não encontrado");
  ds.SetName("FuncSalario05");
  EXPECT_EQ(ErrorOf([&] { ds.FieldByName("Nope"); }), "FuncSalario05: Campo 'Nope' não encontrado");
  // With one field the valid indexes end at 0, so 1 is the first one past the end. The message
  // states both the index and the count.
  EXPECT_EQ(ErrorOf([&] { ds.Fields(1); }), "FuncSalario05: Campo de índice 1 não existe: o total de campos é 1");
  EXPECT_THROW(ds.Fields(-1), Exception);
}

TEST(FieldLookup, ReopeningReplacesTheColumns) {
  TnClientDataSet ds;
  ds.Open({{"Old", TFieldType::ftInteger}}, {{Variant(1)}});
  ds.Open({{"New", TFieldType::ftString}}, {{Variant("x")}});
  EXPECT_EQ(ds.FieldCount(), 1);
  EXPECT_EQ(ds.FindField("Old"), nullptr);
  EXPECT_EQ(ds.FieldByName("new").AsString(), "x");
  // A row that does not fit the columns is refused and the data stays.
  EXPECT_THROW(ds.Open({{"A", TFieldType::ftString}, {"B", TFieldType::ftString}}, {{Variant("y")}}), Exception);
  // The refused Open had two columns and a row of one value. Columns and rows are still the
  // earlier ones, and so is the current row.
  EXPECT_EQ(ds.FieldByName("new").AsString(), "x");
}

// An empty dataset and one read past its last row both lack a current row, but each has its own
// message.
TEST(FieldRead, NoCurrentRowRaises) {
  TnClientDataSet empty;
  empty.Open({{"A", TFieldType::ftInteger}}, {});
  EXPECT_TRUE(empty.Eof());
  EXPECT_EQ(ErrorOf([&] { empty.Fields(0).AsInteger(); }), "Não é possível ler um campo de um conjunto de dados vazio");
  // IsNull asks about the current row, so without one it raises instead of answering true.
  EXPECT_THROW(empty.Fields(0).IsNull(), Exception);

  TnClientDataSet ds;
  ds.Open({{"A", TFieldType::ftInteger}}, {{Variant(1)}});
  // With a single row, one Next already reaches the end.
  ds.Next();
  ASSERT_TRUE(ds.Eof());
  EXPECT_EQ(ErrorOf([&] { ds.Fields(0).AsString(); }), "Não é possível ler um campo no fim do conjunto de dados");
  // Next at the end stays at the end rather than running past it.
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  // First brings the cursor back from the end, and the same field reads again.
  ds.First();
  EXPECT_EQ(ds.Fields(0).AsInteger(), 1);
}

// The setters convert to the column's type when they store, unlike a string column, which keeps
// text and converts on reading. The kind checks below show what is held, which AsInteger or
// AsString alone would hide by converting.
TEST(FieldWrite, ValuesAreStoredAsTheColumnsType) {
  TnClientDataSet ds;
  ds.Open({{"I", TFieldType::ftInteger}, {"S", TFieldType::ftString}, {"D", TFieldType::ftDate},
           {"F", TFieldType::ftFloat}},
          {{Null(), Null(), Null(), Null()}});
  ds.Edit();
  ds.FieldByName("I").SetAsString("12");
  ds.FieldByName("S").SetAsInteger(7);
  ds.FieldByName("D").SetAsDateTime(EncodeDate(2021, 3, 4));
  ds.FieldByName("F").SetAsString("2,5");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("I").Value().kind(), Variant::Kind::Integer);
  EXPECT_EQ(ds.FieldByName("I").AsInteger(), 12);
  EXPECT_EQ(ds.FieldByName("S").Value().kind(), Variant::Kind::String);
  EXPECT_EQ(ds.FieldByName("S").AsString(), "7");
  EXPECT_EQ(ds.FieldByName("D").AsString(), "04/03/2021");
  EXPECT_EQ(ds.FieldByName("F").AsFloat(), 2.5);

  ds.Edit();
  // The refused text leaves the edit open, so Clear and Post below still succeed on the same row.
  EXPECT_THROW(ds.FieldByName("I").SetAsString("1;2"), Exception);
  EXPECT_EQ(ds.FieldByName("I").AsInteger(), 12) << "a refused value leaves the old one";
  ds.FieldByName("S").Clear();
  ds.Post();
  EXPECT_TRUE(ds.FieldByName("S").IsNull());
}

TEST(FieldWrite, OnlyInEditState) {
  TnClientDataSet ds;
  ds.Open({{"A", TFieldType::ftInteger}}, {{Variant(1)}});
  // A write before Edit raises, and so does one after Post, which ends the edit state. Only the 2
  // written in between is kept.
  EXPECT_THROW(ds.Fields(0).SetAsInteger(2), Exception);
  ds.Edit();
  ds.Fields(0).SetAsInteger(2);
  ds.Post();
  EXPECT_THROW(ds.Fields(0).SetAsInteger(3), Exception);
  EXPECT_EQ(ds.Fields(0).AsInteger(), 2);
}
