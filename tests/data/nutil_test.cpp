/*
 * Checks two conversions in Nutil: minutes to a text of hours and minutes, and a Variant to an SQL
 * literal for a given field type. The minutes test needs no database. The literal tests run on
 * each database, comparing the text with that dialect's form and then using it in statements, so
 * that what the engine reads back is checked too. The last test clears the default connection,
 * which date literals depend on.
 */
#include <gtest/gtest.h>

#include "host/data/Nutil.h"
#include "support/test_database.h"

namespace {

TEST(ConverteMinutoEmHoraStr, HoursMayPassADay) {
  struct Case {
    double minutes;
    bool parentheses;
    bool round;
    const char* text;
  };
  // Hours do not wrap at 24: 1500 minutes are 25:00. Without rounding the fraction is cut, so 59.9
  // gives 00:59, while 59.5 rounded carries to 01:00. A result of zero has no sign, as -0.4 shows.
  const Case cases[] = {
      {150, false, false, "02:30"},   {1500, false, false, "25:00"}, {0, false, false, "00:00"},
      {59.9, false, false, "00:59"},  {59.5, false, true, "01:00"},  {6000, false, false, "100:00"},
      {-90, false, false, "-01:30"},  {-90, true, false, "(01:30)"}, {-0.4, false, false, "00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Nutil::ConverteMinutoEmHoraStr(c.minutes, c.parentheses, "%hh:%mm", c.round), c.text) << c.minutes;
  }
  // In this format %hh is followed by a plain h, and %mm by a plain min.
  EXPECT_EQ(Nutil::ConverteMinutoEmHoraStr(125, false, "%hhh%mmmin", false), "02h05min");
}

class ValorParaSQL : public ctps::test::DatabaseTest {};

TEST_P(ValorParaSQL, LiteralsTheDatabaseReadsBack) {
  EXPECT_EQ(Nutil::ValorParaSQL(Variant::FromDate(EncodeDate(2020, 3, 1)), TFieldType::ftDate),
            Texts().DateLiteral("2020-03-01"));
  // 0.75 of a day is 18:00, which ftDate drops and ftDateTime keeps.
  EXPECT_EQ(Nutil::ValorParaSQL(Variant::FromDate(EncodeDate(2020, 3, 1) + 0.75), TFieldType::ftDate),
            Texts().DateLiteral("2020-03-01"));
  EXPECT_EQ(Nutil::ValorParaSQL(Variant::FromDate(EncodeDate(2020, 3, 1) + 0.75), TFieldType::ftDateTime),
            Texts().DateTimeLiteral("2020-03-01 18:00:00"));
  EXPECT_EQ(Nutil::ValorParaSQL(Variant(1234.5), TFieldType::ftFloat), "1234.5");
  EXPECT_EQ(Nutil::ValorParaSQL(Variant(int64_t{42}), TFieldType::ftInteger), "42");
  EXPECT_EQ(Nutil::ValorParaSQL(Variant("O'Brien"), TFieldType::ftString), "'O''Brien'");
  EXPECT_EQ(Nutil::ValorParaSQL(Variant(), TFieldType::ftDate), "Null");

  Exec("Create Table T (D Date, S Text)");
  Exec("Insert Into T Values ('2020-03-01', 'O''Brien')");
  auto ds = Open("Select Count(*) N From T Where D = " +
                 Nutil::ValorParaSQL(Variant::FromDate(EncodeDate(2020, 3, 1)), TFieldType::ftDate) +
                 " And S = " + Nutil::ValorParaSQL(Variant("O'Brien"), TFieldType::ftString));
  EXPECT_EQ(ds->FieldByName("N").AsInteger(), 1);
  // A boolean column takes the literal on both databases.
  Exec("Create Table L (B Boolean)");
  Exec("Insert Into L Values (" + Nutil::ValorParaSQL(Variant(true), TFieldType::ftBoolean) + "), (" +
       Nutil::ValorParaSQL(Variant(false), TFieldType::ftBoolean) + ")");
  EXPECT_EQ(Open("Select Count(*) N From L Where B = " + Nutil::ValorParaSQL(Variant(true), TFieldType::ftBoolean))
                ->FieldByName("N")
                .AsInteger(),
            1);
  // A time of day survives the literal.
  Exec("Create Table H (T Timestamp)");
  Exec("Insert Into H Values (" +
       Nutil::ValorParaSQL(Variant::FromDate(EncodeDate(2020, 3, 1) + 0.75), TFieldType::ftDateTime) + ")");
  // 0.75 has an exact binary form, so the value read back can be compared without a tolerance.
  EXPECT_EQ(Open("Select T From H")->FieldByName("T").AsDateTime(), EncodeDate(2020, 3, 1) + 0.75);
}

CTPS_ON_EVERY_DATABASE(ValorParaSQL);

TEST(ValorParaSQLWithoutConnection, ADateNeedsTheDefaultConnection) {
  // The default connection is state shared between tests, so it is cleared here rather than
  // assumed unset.
  Nutildb::SetDefaultConnection(nullptr);
  EXPECT_EXCEPTION_MESSAGE(Nutil::ValorParaSQL(Variant::FromDate(EncodeDate(2020, 3, 1)), TFieldType::ftDate),
                           "Nenhuma conexão com o banco de dados foi definida.");
}

}  // namespace
