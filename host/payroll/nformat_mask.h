// The masks of nFormatStr: a short text that says how a payroll value (money,
// a quantity, a competence month) is written, read once and applied to many
// values.
//
// A mask is a list of directives. ";" and "," both separate directives
// outside parentheses; "," by custom joins options of one concern, as in
// "FSM,JD". Blanks around a directive and empty directives are ignored;
// names are read without regard to case. Examples:
//   "TR(11,2);AR;ED;FSM,JD;MP(99.999.999.99Z,ZZ)"  1234.5 -> "1.234,50"
//   "TD;FJT,SL,PL;MP(MM/CCYY);CDT=/"                a day of March 2020 -> "03/2020"
//
// The type, exactly one:
//   TR(n,d)  a real number of at most n integer digits (1..18) and d
//            decimals (0..9).
//   TI(n)    an integer of at most n digits; the same as TR(n,0).
//   TD       a date.
//
// Numbers (TR, TI). The value is an integer, a float, null (zero) or a text
// holding a number; a value with more than n integer digits is refused.
//   AR       round to d decimals, half away from zero on the value the double
//            really holds, as FormatFloat does. Without AR the digits beyond
//            d are cut from the value's shortest decimal text, so 0.29 stays
//            0,29 even though the double lies just below it.
//   MP(p)    the picture. Each '9' or 'Z' is one digit position, integer
//            positions first; there must be n of them before the decimal
//            point and d after it. A 'Z' always prints, as "0" when the value
//            has no digit there; a '9' of the integer part prints once a
//            significant digit or a 'Z' has been reached, and a '9' of the
//            decimals prints while a non-zero digit or a 'Z' follows it. So
//            "99.999.999.99Z,ZZ" suppresses leading zeros down to the units,
//            as "#,##0.00" does in FormatFloat. '.' and ',' are separators:
//            the one right before the last d positions is the decimal point,
//            printed as the locale's decimal separator when a decimal digit
//            prints; every other one is a grouping separator, printed as the
//            locale's thousands separator when a digit printed before it.
//            Nothing else may appear. Without MP the picture groups by three
//            and ends in "Z" for the units and "Z" for each decimal:
//            TR(7,2) is "9.999.99Z,ZZ".
//   FSM      a negative value is written with a "-" (the default).
//   FSP      a negative value is written in parentheses: "(1.234,50)".
//   JD       the sign goes right before the first printed character (the
//            default).
//   JE       the sign goes at the very start, before any blanks.
//   A value written as zero carries no sign.
//
// Dates (TD). The value is a date, a day count, a date text (short date form
// or ISO) or null (the zero date).
//   FJT      the value is a date as above (the default).
//   FAM      the value is a competence number, year * 100 + month (202003);
//            the day is the first of the month.
//   SL       a null value or the zero date writes nothing, rather than the
//            zero date's 30/12/1899.
//   PL       day and month keep their leading zero ("03"); without PL the
//            leading zero is written as a blank.
//   MP(p)    the picture: DD day, MM month, CCYY or YYYY the year, CC the
//            century, YY the year of the century; '/' is the date separator;
//            '-', '.', ':' and blanks print as written. Letters come in those
//            groups only. Without MP the picture is DD/MM/CCYY.
//   CDT=x    x (one character, or none) is written for each '/' of the
//            picture; without CDT it is the locale's date separator. x can be
//            neither ";" nor ",".
//
// Both types:
//   ED       blanks left by suppressed positions are dropped instead of
//            keeping the picture's width: a number then has no leading
//            blanks, and "    1.234,50" becomes "1.234,50".
//
// A mask that cannot be read (unknown directive, a directive of the other
// type, a missing or repeated type, bad arguments, a bad picture) raises
// Exception naming the mask, when it is read; a value of the wrong kind or
// too large for the picture raises when it is written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/sysutils/variant.h"

namespace nrw::payroll {

class NFormatMask {
 public:
  // Raises Exception ("Máscara de formatação 'X' inválida: ...").
  static NFormatMask Parse(std::string_view text);

  // Raises Exception ("Valor 'V' não pode ser formatado pela máscara 'X':
  // ...") for a value of the wrong kind or one that does not fit.
  std::string Format(const Variant& value) const;

  const std::string& Text() const { return text_; }

 private:
  enum class Type { Number, Date };
  // One element of a parsed picture.
  enum class Slot { Suppressed, Always, Group, Point, Day, Month, Century, YearOfCentury, Year, DateSep, Literal };
  struct Element {
    Slot slot;
    char literal = 0;
  };

  NFormatMask() = default;
  std::string FormatNumber(const Variant& value) const;
  std::string FormatDate(const Variant& value) const;
  [[noreturn]] void RefuseValue(const Variant& value, const std::string& reason) const;

  std::string text_;
  Type type_ = Type::Number;
  int integerDigits_ = 0;
  int decimals_ = 0;
  bool round_ = false;
  bool dropBlanks_ = false;
  bool parentheses_ = false;
  bool signAtStart_ = false;
  bool competence_ = false;
  bool zeroDateBlank_ = false;
  bool zeroPad_ = false;
  bool hasDateSeparator_ = false;
  std::string dateSeparator_;
  std::vector<Element> picture_;
};

}  // namespace nrw::payroll
