// TDateTime: whole days since 30/12/1899 plus the fraction of the day.
// Calendar arithmetic goes through std::chrono.
#pragma once

#include <string>
#include <string_view>

using TDateTime = double;

// The zero date, 30/12/1899; an empty date field reads as this.
constexpr TDateTime ZeroDate = 0.0;

// The day of a calendar date, years 1 to 9999. Raises Exception
// "Data inválida: dd/mm/yyyy" for an impossible date; TryEncodeDate gives
// false instead and leaves `out` as it was.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// The fraction of a day. Raises Exception "Hora inválida" for a field out of
// its range (hour 0..23, minute and second 0..59, msec 0..999).
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
// The parts of a value rounded to the millisecond (a value that is not a
// number reads as the zero date). Never fail.
void DecodeDate(TDateTime d, int& year, int& month, int& day);
void DecodeTime(TDateTime d, int& hour, int& minute, int& second, int& msec);
// The date part (truncated toward zero) and the time part of a value.
TDateTime DateOf(TDateTime d);
TDateTime TimeOf(TDateTime d);

// Today, from the system clock (local time).
TDateTime Date();
// Today and the time of day to the second, from the system clock (local
// time).
TDateTime Now();

// Parses a date in the short date form of FormatSettings ("dd/mm/yyyy"):
// one- or two-digit day and month, blanks before numbers and after the text,
// two numbers mean the current year, a one- or two-digit year falls in the
// window of the current year -50..+49. Anything else left over or an
// impossible date fails: false, and `out` as it was.
bool TryStrToDate(std::string_view s, TDateTime& out);
// As above, but `def` for a text that does not parse.
TDateTime StrToDateDef(std::string_view s, TDateTime def);
// As above, but raises Exception ("'X' não é uma data válida").
TDateTime StrToDate(std::string_view s);

// Patterns: d dd m mm yy yyyy h hh n nn s ss and "/" ":" (the locale's
// separators); any other character is copied. "dd/mm/yyyy" is what the
// report uses.
std::string FormatDateTime(std::string_view pattern, TDateTime d);
// The short date.
std::string DateToStr(TDateTime d);
// The short date, then a blank and the long time unless the time is 0.
std::string DateTimeToStr(TDateTime d);

// ISO 8601 ("YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS", a 'T' accepted for the
// blank, fractional seconds accepted): the form databases hand dates over in.
// False for any other text, `out` and `*hasTime` then as they were; on
// success `*hasTime`, when asked for, says whether a time was written.
bool TryParseIsoDateTime(std::string_view s, TDateTime& out, bool* hasTime = nullptr);
// "YYYY-MM-DD", and "YYYY-MM-DD HH:MM:SS" (the milliseconds left out).
std::string FormatIsoDate(TDateTime d);
std::string FormatIsoDateTime(TDateTime d);
