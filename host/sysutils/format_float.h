// FormatFloat and the plain text of a float, as the platform writes them.
#pragma once

#include <string>
#include <string_view>

// Pattern characters: '0' a digit always shown, '#' a digit shown only when
// significant, '.' the decimal point, ',' anywhere turns on grouping by three;
// text in quotes and any other character is copied ("R$ "). Output uses the
// separators of FormatSettings. Rounds half away from zero on the binary
// value. A negative value gets "-" at the very start, before any literal.
// Sections "pos;neg;zero" are honoured. Never fails; a value that is not
// finite gives "NAN", "INF" or "-INF".
std::string FormatFloat(std::string_view pattern, double value);

// Up to 15 significant digits, the locale's decimal separator, no grouping,
// no trailing zeros (1234.5 -> "1234,5"); "NAN", "INF" or "-INF" for a
// value that is not finite.
std::string FloatToStr(double value);
