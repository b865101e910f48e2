// The masks of nFormatStr: a short text that says how a payroll value (money,
// a quantity, a competence month) is written, read once and applied to many
// values. Its type directive decides the grammar of the rest: TR(n,d) and
// TI(n) make a number mask (number_mask.h), TD a date mask (date_mask.h); the
// list syntax both share is in mask_syntax.h. Examples:
//   "TR(11,2);AR;ED;FSM,JD;MP(99.999.999.99Z,ZZ)"  1234.5 -> "1.234,50"
//   "TD;FJT,SL,PL;MP(MM/CCYY);CDT=/"                a day of March 2020 -> "03/2020"
//
// A mask that cannot be read (unknown directive, a directive of the other
// type, a missing or repeated type, bad arguments, a bad picture) raises
// Exception naming the mask, when it is read; a value of the wrong kind or
// too large for the picture raises when it is written.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "host/payroll/date_mask.h"
#include "host/payroll/number_mask.h"
#include "host/sysutils/variant.h"

namespace nrw::payroll {

class NFormatMask {
 public:
  // Raises Exception ("Máscara de formatação 'X' inválida: ..."): with "falta
  // o tipo (TR, TI ou TD)" or "mais de um tipo (A e B)" for a mask without
  // exactly one type, "diretiva desconhecida 'X'" for a name neither type
  // has, "a diretiva X só se aplica a datas (TD)" or "a diretiva X não se
  // aplica a datas (TD)" for one of the other type.
  static NFormatMask Parse(std::string_view text);

  // Raises Exception ("Valor 'V' não pode ser formatado pela máscara 'X':
  // ...") for a value of the wrong kind or one that does not fit.
  std::string Format(const Variant& value) const {
    return std::visit([&](const auto& mask) { return mask.Format(value); }, mask_);
  }

  const std::string& Text() const {
    return std::visit([](const auto& mask) -> const std::string& { return mask.Text(); }, mask_);
  }

 private:
  explicit NFormatMask(std::variant<NumberMask, DateMask> mask) : mask_(std::move(mask)) {}

  std::variant<NumberMask, DateMask> mask_;
};

}  // namespace nrw::payroll
