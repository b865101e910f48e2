// A date mask of nFormatStr (type TD): how a date or a competence month is
// written, read once and applied to many values. The list syntax and the
// options both types share are in mask_syntax.h.
//
// The type:
//   TD       a date; it takes no arguments.
//
// The options:
//   FJT      the value is a date, a day count, a date text (short date form
//            or ISO) or null (the zero date); the default.
//   FAM      the value is a competence number, year * 100 + month (202003),
//            as a whole number or a text; the day is the first of the month.
//   SL       a null value or the zero date writes nothing, rather than the
//            zero date's 30/12/1899.
//   PL       day and month keep their leading zero ("03"); without PL the
//            leading zero is written as a blank.
//   ED       the blank of a day or month without PL is dropped: "5/3/2020".
//   MP(p)    the picture: DD day, MM month, CCYY or YYYY the year, CC the
//            century, YY the year of the century, in either case; '/' is the
//            date separator; '-', '.', ':' and blanks print as written.
//            Letters come in those groups only. Without MP the picture is
//            DD/MM/CCYY.
//   CDT=x    x (one character, or none) is written for each '/' of the
//            picture; without CDT it is the locale's date separator. x can be
//            neither ";" nor ",".
//
// "TD;FJT,SL,PL;MP(MM/CCYY);CDT=/" writes a day of March 2020 as "03/2020".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/payroll/mask_syntax.h"
#include "host/sysutils/variant.h"

namespace nrw::payroll {

class DateMask {
 public:
  // True for the options above.
  static bool HasOption(std::string_view name);

  // Reads a date mask: `type` is its TD directive and every other directive
  // of `mask` an option; an option a date mask does not have is refused with
  // the reason `foreign` gives. Raises Exception ("Máscara de formatação 'X'
  // inválida: ...") for arguments given to TD, a bad or repeated CDT,
  // contradicting options or a bad picture.
  static DateMask Parse(const MaskSyntax& mask, const MaskDirective& type, const ForeignOption& foreign);

  // The value's day through the picture, or "" under SL. Raises Exception
  // ("Valor 'V' não pode ser formatado pela máscara 'X': ...") for a boolean,
  // a text that is no date (no competence under FAM), a competence that is
  // no month of the years 1 to 9999, or a date outside 01/01/0001 to
  // 31/12/9999.
  std::string Format(const Variant& value) const;

  const std::string& Text() const { return text_; }

 private:
  // One element of the picture.
  enum class Slot { Day, Month, Century, YearOfCentury, Year, DateSep, Literal };
  struct Element {
    Slot slot;
    char literal = 0;
  };

  explicit DateMask(std::string text) : text_(std::move(text)) {}
  void ReadPicture(const MaskSyntax& mask, const std::string& figure);
  TDateTime ValueDate(const Variant& value) const;

  std::string text_;
  bool dropBlanks_ = false;
  bool competence_ = false;
  bool zeroDateBlank_ = false;
  bool zeroPad_ = false;
  bool hasDateSeparator_ = false;
  std::string dateSeparator_;
  std::vector<Element> picture_;
};

}  // namespace nrw::payroll
