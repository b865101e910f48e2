// Inputs from the fuzz targets (fuzz/) that reach an edge of these units,
// checked on every test run.

#include <gtest/gtest.h>

#include "host/sysutils/date_time.h"
#include "host/sysutils/sysutils.h"

// A day or month beyond one byte is refused before it reaches the calendar,
// which keeps each in a byte: day 29211 would wrap to the 27th, and a typing
// slip would pass for another real date.
TEST(ShortDateFuzzRegression, DayBeyondAByteIsRefusedNotWrapped) {
  const char* bad[] = {"29211/1/21", "257/01/2020", "283/2/2020", "01/257/2020", "32/01/2020"};
  for (const char* s : bad) {
    TDateTime out = -1;
    EXPECT_FALSE(TryStrToDate(s, out)) << "'" << s << "' gave " << DateToStr(out);
    EXPECT_EQ(StrToDateDef(s, -7), -7) << "'" << s << "'";
  }
  TDateTime out = 123;
  EXPECT_FALSE(TryEncodeDate(2020, 1, 257, out));
  EXPECT_EQ(out, 123);
  EXPECT_THROW(EncodeDate(2020, 1, 257), Exception);
}
