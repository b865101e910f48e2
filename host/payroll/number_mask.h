// A number mask of nFormatStr (type TR or TI): how an amount or a quantity is
// written, read once and applied to many values. The list syntax and the
// options both types share are in mask_syntax.h.
//
// The type:
//   TR(n,d)  a real number of at most n integer digits (1..18) and d
//            decimals (0..9).
//   TI(n)    an integer of at most n digits; the same as TR(n,0).
//
// The options:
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
//   ED       a suppressed position writes nothing instead of a blank, so the
//            number has no leading blanks: "    1.234,50" becomes
//            "1.234,50".
//   FSM      a negative value is written with a "-" (the default).
//   FSP      a negative value is written in parentheses: "(1.234,50)".
//   JD       the sign goes right before the first printed character (the
//            default).
//   JE       the sign goes at the very start, before any blanks.
// A value written as zero carries no sign.
//
// "TR(11,2);AR;ED;FSM,JD;MP(99.999.999.99Z,ZZ)" writes 1234.5 as "1.234,50".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/payroll/mask_syntax.h"
#include "host/sysutils/variant.h"

namespace nrw::payroll {

class NumberMask {
 public:
  // True for the options above.
  static bool HasOption(std::string_view name);

  // Reads a number mask: `type` is its TR or TI directive and every other
  // directive of `mask` an option; an option a number mask does not have is
  // refused with the reason `foreign` gives. Raises Exception ("Máscara de
  // formatação 'X' inválida: ...") for bad arguments, contradicting options
  // or a picture that does not fit the type.
  static NumberMask Parse(const MaskSyntax& mask, const MaskDirective& type, const ForeignOption& foreign);

  // The value through the picture: an integer, a float, null (zero) or a
  // text holding a number. Raises Exception ("Valor 'V' não pode ser
  // formatado pela máscara 'X': ...") for any other value, one that is not
  // finite, or one with more than n integer digits.
  std::string Format(const Variant& value) const;

  const std::string& Text() const { return text_; }

 private:
  // One position of the picture.
  enum class Slot { Suppressed, Always, Group, Point };
  // The value's magnitude as integer digits without leading zeros and
  // exactly `decimals_` decimal digits.
  struct Digits {
    std::string integer;
    std::string fraction;
    bool negative = false;
  };

  explicit NumberMask(std::string text) : text_(std::move(text)) {}
  void ReadPicture(const MaskSyntax& mask, const std::string& figure);
  Digits DigitsOf(const Variant& value) const;
  Digits SplitFixed(const std::string& fixed, bool negative) const;

  std::string text_;
  int integerDigits_ = 0;
  int decimals_ = 0;
  bool round_ = false;
  bool dropBlanks_ = false;
  bool parentheses_ = false;
  bool signAtStart_ = false;
  std::vector<Slot> picture_;
};

}  // namespace nrw::payroll
