/*
 * Month arithmetic goes through year and month fields, where the day can be clamped, while day
 * offsets and differences work on plain day counts.
 */
#include "demo/calendar.h"

namespace nrw::demo {

using namespace std::chrono;

Day AddMonths(Day d, int months) {
  const year_month_day ymd{d};
  const year_month target = year_month{ymd.year(), ymd.month()} + std::chrono::months{months};
  const year_month_day_last last{target.year(), month_day_last{target.month()}};
  const auto dayOfMonth = ymd.day() > last.day() ? last.day() : ymd.day();
  return Day{target.year() / target.month() / dayOfMonth};
}

// 29/02/2024 plus one year gives 28/02/2025, through the clamp in AddMonths.
Day AddYears(Day d, int years) { return AddMonths(d, 12 * years); }

Day FirstOfMonth(Day d) {
  const year_month_day ymd{d};
  return Day{ymd.year() / ymd.month() / 1};
}

Day LastOfMonth(Day d) {
  const year_month_day ymd{d};
  return Day{ymd.year() / ymd.month() / last};
}

int YearOf(Day d) { return static_cast<int>(year_month_day{d}.year()); }

int MonthOf(Day d) { return static_cast<int>(static_cast<unsigned>(year_month_day{d}.month())); }

Day NextWorkingDay(Day d) {
  // Holidays are not considered: 01/01/2024, a Monday, comes back unchanged.
  const weekday w{d};
  if (w == Saturday) return d + days{2};
  if (w == Sunday) return d + days{1};
  return d;
}

// Negative when `to` is the earlier day.
int DaysBetween(Day from, Day to) { return static_cast<int>((to - from).count()); }

Variant DateValue(Day d) {
  // TDateTime counts days from 30/12/1899.
  constexpr Day zero = MakeDay(1899, 12, 30);
  // Whole days only: 01/01/1900 becomes 2.0.
  return Variant::FromDate(static_cast<double>((d - zero).count()));
}

}  // namespace nrw::demo
