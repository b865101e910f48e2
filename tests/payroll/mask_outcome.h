// For the tests of one type of mask alone: what reading a mask (its type
// directive first) and writing a value through it gives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/payroll/mask_syntax.h"
#include "host/sysutils/sysutils.h"

namespace ctps::test {

// The text written between quotes, or the message of the Exception raised.
// An option the type does not have is refused as "fora do tipo: NAME".
template <class Mask>
std::string MaskOutcome(std::string_view text, const Variant& value) {
  try {
    const nrw::payroll::MaskSyntax syntax = nrw::payroll::MaskSyntax::Read(text);
    const Mask mask = Mask::Parse(syntax, syntax.Directives().front(),
                                  [](std::string_view name) { return "fora do tipo: " + std::string(name); });
    return "'" + mask.Format(value) + "'";
  } catch (const Exception& e) {
    return e.Message();
  }
}

struct MaskCase {
  std::string mask;
  Variant value;
  std::string outcome;  // as MaskOutcome gives it
};

template <class Mask>
void ExpectOutcomes(const std::vector<MaskCase>& cases) {
  for (const MaskCase& c : cases) EXPECT_EQ(MaskOutcome<Mask>(c.mask, c.value), c.outcome) << c.mask;
}

// The start of the message of a mask that cannot be read.
inline std::string Unreadable(const std::string& mask) { return "Máscara de formatação '" + mask + "' inválida: "; }

// The message of a value the mask cannot write.
inline std::string Unwritable(const std::string& value, const std::string& mask, const std::string& reason) {
  return "Valor '" + value + "' não pode ser formatado pela máscara '" + mask + "': " + reason + ".";
}

}  // namespace ctps::test
