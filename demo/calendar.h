// Calendar arithmetic of the demo data, on std::chrono days.
#pragma once

#include <chrono>

#include "host/sysutils/variant.h"

namespace nrw::demo {

using Day = std::chrono::sys_days;

constexpr Day MakeDay(int year, int month, int day) {
  return Day{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
             std::chrono::day{static_cast<unsigned>(day)}};
}

constexpr Day AddDays(Day d, int days) { return d + std::chrono::days{days}; }

// Same day of the month `months` later, moved back to the month's last day
// when that month is shorter (31/01 + 1 month = 29/02 in a leap year).
Day AddMonths(Day d, int months);
Day AddYears(Day d, int years);
Day FirstOfMonth(Day d);
Day LastOfMonth(Day d);
int YearOf(Day d);
int MonthOf(Day d);
// The day itself on a weekday, otherwise the Monday after it: admissions,
// notices and vacations do not start on weekends.
Day NextWorkingDay(Day d);
int DaysBetween(Day from, Day to);

// The date as the data services bind it.
Variant DateValue(Day d);

}  // namespace nrw::demo
