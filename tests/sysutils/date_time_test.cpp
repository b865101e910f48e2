// Day counts, the short date form and ISO texts.
#include "host/sysutils/date_time.h"

#include <gtest/gtest.h>

#include <string>

#include "host/sysutils/format_settings.h"
#include "host/sysutils/sysutils.h"

namespace {

// Gives the year that the tests of missing and two-digit years build their expected dates from, so
// they hold in whatever year they run.
int CurrentYear() {
  int y = 0, m = 0, d = 0;
  DecodeDate(Date(), y, m, d);
  return y;
}

// Minutes are written nn, because mm is the month.
std::string Text(TDateTime d) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", d); }

// Day 0 is 30/12/1899, so 01/01/1900 is 2 and earlier days are negative. The year 1900 is not a
// leap year: 28/02 is 60 and 01/03 is 61, with no serial between them. The last two rows are the
// first and last dates accepted, as the next test refuses the years 0 and 10000.
TEST(DateTime, DayCountsFromTheEpoch) {
  const struct {
    int y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0},      {1899, 12, 31, 1},      {1900, 1, 1, 2},       {1900, 2, 28, 60},
      {1900, 3, 1, 61},       {2000, 2, 29, 36585},   {2020, 3, 1, 43891},   {1899, 12, 29, -1},
      {1, 1, 1, -693593},     {9999, 12, 31, 2958465},
  };
  for (const auto& c : cases) {
    // Unpadded, to match the text rebuilt from the decoded numbers below; one comparison then
    // covers day, month and year and shows the whole date on failure.
    const std::string date = std::to_string(c.d) + "/" + std::to_string(c.m) + "/" + std::to_string(c.y);
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << date;
    int y = 0, m = 0, d = 0;
    DecodeDate(c.serial, y, m, d);
    EXPECT_EQ(std::to_string(d) + "/" + std::to_string(m) + "/" + std::to_string(y), date) << c.serial;
  }
}

TEST(DateTime, ImpossibleDatesAreRefused) {
  const int bad[][3] = {{2021, 2, 29}, {1900, 2, 29}, {2020, 4, 31}, {2020, 13, 1}, {2020, 0, 1},
                        {2020, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const auto& b : bad) {
    // A marker value: a refused date must leave the caller's variable as it was, which the check
    // for 123 below confirms.
    TDateTime out = 123;
    EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], out)) << b[2] << "/" << b[1] << "/" << b[0];
    EXPECT_EQ(out, 123);
    EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), Exception);
  }
}

// Before the epoch the date part is truncated toward zero and the time is
// the fraction's absolute value: -1.25 is 29/12/1899 06:00, not 28/12 18:00.
TEST(DateTime, NegativeValuesSplitTowardZero) {
  EXPECT_EQ(Text(-1.25), "29/12/1899 06:00:00");
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  // The date part of -0.5 truncates to 0 and the time is 0.5, so it prints the same moment as
  // +0.5.
  EXPECT_EQ(Text(-0.5), "30/12/1899 12:00:00");
  EXPECT_EQ(DateOf(43891.75), 43891);
  EXPECT_EQ(TimeOf(43891.75), 0.75);
}

TEST(DateTime, TimeRoundsToTheMillisecondAcrossMidnight) {
  // This is 0.4 ms short of midnight. Rounded to the millisecond the time becomes a full 24 hours,
  // and the carry has to reach the date: 02/03 at 00:00:00, not 01/03 at 00:00:00 or 24:00:00.
  const TDateTime lastMoment = EncodeDate(2020, 3, 1) + (86400 - 0.0004) / 86400.0;
  EXPECT_EQ(Text(lastMoment), "02/03/2020 00:00:00");
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  EXPECT_EQ((std::to_string(h) + ":" + std::to_string(n) + ":" + std::to_string(s) + "." + std::to_string(ms)),
            "13:45:30.250");
  EXPECT_THROW(EncodeTime(24, 0, 0), Exception);
}

// Single digits and blanks around the numbers are accepted, and a missing year means the current
// one. Years of three or four digits are taken as written, so 100 is the year 100 and 0001 the
// year 1, without the window applied to two-digit years.
TEST(StrToDate, AcceptedForms) {
  const int year = CurrentYear();
  const struct {
    const char* text;
    TDateTime expected;
  } cases[] = {
      {"01/02/2020", EncodeDate(2020, 2, 1)},
      {"1/2/2020", EncodeDate(2020, 2, 1)},
      {" 1 / 2 / 2020  ", EncodeDate(2020, 2, 1)},
      {"29/02/2020", EncodeDate(2020, 2, 29)},
      {"15/08", EncodeDate(year, 8, 15)},
      {"31/12/0001", EncodeDate(1, 12, 31)},
      {"01/01/100", EncodeDate(100, 1, 1)},
  };
  for (const auto& c : cases) {
    // -1 is a real day, 29/12/1899, but no case expects it, so here it can only mean that nothing
    // was parsed.
    TDateTime out = -1;
    EXPECT_TRUE(TryStrToDate(c.text, out)) << "'" << c.text << "'";
    EXPECT_EQ(out, c.expected) << "'" << c.text << "'";
    EXPECT_EQ(StrToDateDef(c.text, -1), c.expected) << "'" << c.text << "'";
  }
}

TEST(StrToDate, RefusedForms) {
  // The whole text has to be a date: a time after it, a trailing letter, a sign, a fraction, an
  // empty part or a fourth part refuses it. The year with leading zeros is refused for its length,
  // although its value would be 2020.
  const char* bad[] = {"",           "   ",         "2020",       "01/02/2020 10:00:00", "01-02-2020",
                       "31/02/2020", "00/01/2020",  "01/13/2020", "1/2/",                "/2/2020",
                       "1//2020",    "01/02/2020x", "a1/02/2020", "1/2/3/4",             "01/02/00000000002020",
                       "01/02/0000", "1.5/2/2020",  "+1/2/2020"};
  for (const char* s : bad) {
    TDateTime out = -1;
    EXPECT_FALSE(TryStrToDate(s, out)) << "'" << s << "'";
    EXPECT_EQ(StrToDateDef(s, -7), -7) << "'" << s << "'";
  }
  // Caught by hand rather than with EXPECT_THROW, because the message is checked too: it quotes
  // the text as it was given.
  try {
    StrToDate("31/02/2020");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "'31/02/2020' não é uma data válida");
  }
}

// A short year lands in the hundred years from 50 before to 49 after this one.
TEST(StrToDate, ShortYearsFallInTheWindowOfTheCurrentYear) {
  const int year = CurrentYear();
  // Both edges of the window, their inner neighbours and the years around the present. In 2024 the
  // window would run from 1974 to 2073: offset -50 is written 74 and offset 49 is written 73, so
  // neighbouring two-digit years land a century apart.
  for (int offset : {-50, -49, -1, 0, 1, 48, 49}) {
    const int expected = year + offset;
    const int yy = expected % 100;
    // A year below 10 is tried both as 5 and as 05; from 10 on the two spellings are the same
    // text.
    for (const std::string& written : {std::to_string(yy), (yy < 10 ? "0" : "") + std::to_string(yy)}) {
      const std::string text = "10/06/" + written;
      EXPECT_EQ(StrToDateDef(text, -1), EncodeDate(expected, 6, 10)) << text << " in " << year;
    }
  }
}

// Pattern letters count in either case, and plain words need quotes. In the last pattern the
// unquoted d of "de" is read as the day without padding, giving 5, while the e is no pattern
// letter and is copied.
TEST(FormatDateTime, Patterns) {
  const TDateTime d = EncodeDate(2020, 3, 5) + EncodeTime(7, 8, 9);
  const struct {
    const char* pattern;
    const char* expected;
  } cases[] = {
      {"dd/mm/yyyy", "05/03/2020"}, {"d/m/yy", "5/3/20"},      {"DD/MM/YYYY", "05/03/2020"},
      {"hh:nn:ss", "07:08:09"},     {"h:n:s", "7:8:9"},        {"yyyymmdd", "20200305"},
      {"mm/yyyy", "03/2020"},       {"'dia' dd", "dia 05"},    {"dd 'de' mm", "05 de 03"}, {"dd de", "05 5e"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, d), c.expected) << c.pattern;

  // Numbers padded to the run's width, never cut: an early year keeps its
  // zeros, a two-digit day with one letter stays whole, midnight is 0.
  const TDateTime early = EncodeDate(987, 11, 15);
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", early), "15/11/0987");
  // Here yy keeps only the last two digits of the year, so 987 prints as 87.
  EXPECT_EQ(FormatDateTime("d/m/yy h:n", early), "15/11/87 0:0");
  EXPECT_EQ(FormatDateTime("yyyy", EncodeDate(9999, 12, 31)), "9999");

  // A pattern whose text outgrows the buffer on the stack.
  EXPECT_EQ(FormatDateTime("'Emitido no dia' dd 'do mês' mm 'do ano de' yyyy', às' hh:nn:ss 'horas, "
                           "no horário de Brasília, conforme o registro'",
                           d),
            "Emitido no dia 05 do mês 03 do ano de 2020, às 07:08:09 horas, no horário de Brasília, conforme o "
            "registro");
}

// FormatSettings is global. The copy is taken when the fixture is constructed, before a test
// changes anything, and TearDown puts it back even after a failed check, so the tests that follow
// see the settings they expect.
class DateSettings : public ::testing::Test {
 protected:
  void TearDown() override { FormatSettings = saved_; }
  TFormatSettings saved_ = FormatSettings;
};

// The / and : of a pattern stand for the configured separators and are not copied as they are.
// Parsing follows the same setting, so once the separator is a dash, the form with slashes is
// refused.
TEST_F(DateSettings, SeparatorsComeFromTheSettings) {
  FormatSettings.DateSeparator = '-';
  FormatSettings.TimeSeparator = '.';
  const TDateTime d = EncodeDate(2020, 3, 5) + EncodeTime(7, 8, 9);
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", d), "05-03-2020 07.08");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy", d), "05-03-2020");
  EXPECT_EQ(DateTimeToStr(d), "05-03-2020 07.08.09");
  EXPECT_EQ(StrToDateDef("5-3-2020", -1), EncodeDate(2020, 3, 5));
  EXPECT_EQ(StrToDateDef("5/3/2020", -1), -1);
}

// The order of day and month comes from ShortDateFormat, for reading as well as for printing:
// 3/5/2020 is 5 March here, where the default form makes it 3 May.
TEST_F(DateSettings, MonthFirstShortDateForm) {
  FormatSettings.ShortDateFormat = "mm/dd/yyyy";
  EXPECT_EQ(StrToDateDef("3/5/2020", -1), EncodeDate(2020, 3, 5));
  EXPECT_EQ(DateToStr(EncodeDate(2020, 3, 5)), "03/05/2020");
}

// The time is left out when the fraction is zero, even on day 0. DateToStr drops it although there
// is one.
TEST(DateTimeToStr, TimeOnlyWhenThereIsOne) {
  EXPECT_EQ(DateTimeToStr(EncodeDate(2020, 3, 1)), "01/03/2020");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2020, 3, 1) + 0.5), "01/03/2020 12:00:00");
  EXPECT_EQ(DateTimeToStr(ZeroDate), "30/12/1899");
  EXPECT_EQ(DateToStr(EncodeDate(2020, 3, 1) + 0.5), "01/03/2020");
}

// `hasTime` tells whether the text has a time part, not whether that time differs from midnight:
// 00:00:00 still reports true. Before the epoch the time is taken away from the day number, so
// 06:00 on day -1 is -1.25.
TEST(IsoDateTime, Parse) {
  const TDateTime day = EncodeDate(2020, 3, 1);
  const struct {
    const char* text;
    TDateTime expected;
    bool hasTime;
  } cases[] = {
      {"2020-03-01", day, false},
      {"2020-03-01 00:00:00", day, true},
      {"2020-03-01T12:00:00", day + 0.5, true},
      {"2020-03-01 06:00", day + 0.25, true},
      {"2020-03-01 18:00:00.000", day + 0.75, true},
      {"1899-12-29 06:00:00", -1.25, true},
      {"0987-11-15", EncodeDate(987, 11, 15), false},
      {"2024-02-29", EncodeDate(2024, 2, 29), false},
      {"9999-12-31", EncodeDate(9999, 12, 31), false},
  };
  for (const auto& c : cases) {
    TDateTime out = -9;
    // Starts as the opposite of what is expected, so a parser that leaves it unset fails the
    // check.
    bool hasTime = !c.hasTime;
    ASSERT_TRUE(TryParseIsoDateTime(c.text, out, &hasTime)) << c.text;
    EXPECT_DOUBLE_EQ(out, c.expected) << c.text;
    EXPECT_EQ(hasTime, c.hasTime) << c.text;
  }
  // The widths are fixed and the whole text must match: a one-digit month, a blank in place of a
  // digit, a trailing blank or a point with no digits after it is refused. So are hour 24, the
  // year 0 and days the month does not have.
  const char* bad[] = {"",           "2020-3-1",         "01/03/2020",          "2020-02-30",
                       "2020-03-01 ", "2020-03-01 24:00", "2020-03-01 10:00:00x", "2020-03-01 10:00:00.",
                       "2021-02-29", "2020-13-01", "2020-00-10", "0000-01-01", "2020-0a-01", "2020- 3-01",
                       "2020 03-01"};
  for (const char* s : bad) {
    TDateTime out = -9;
    EXPECT_FALSE(TryParseIsoDateTime(s, out)) << "'" << s << "'";
  }
}

TEST(IsoDateTime, Format) {
  // Half a day is added to show that the date form drops the time while the next one prints it.
  EXPECT_EQ(FormatIsoDate(EncodeDate(2020, 3, 1) + 0.5), "2020-03-01");
  EXPECT_EQ(FormatIsoDateTime(EncodeDate(2020, 3, 1) + 0.5), "2020-03-01 12:00:00");
  EXPECT_EQ(FormatIsoDate(ZeroDate), "1899-12-30");
}

}  // namespace
