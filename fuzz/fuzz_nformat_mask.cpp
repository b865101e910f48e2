// nFormatStr masks over any mask text and value. Input: the mask, a newline,
// then one letter for the value's kind and its text:
//   n null   i integer   f float   d date (a day count)   s text   b boolean
// What must hold: a mask is read or refused with Exception (no other error,
// no crash), the cached path of nFormatStr answers as a freshly read mask
// does, and a value is written or refused with Exception.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/payroll/Xelosfuncoes_u.h"
#include "host/payroll/nformat_mask.h"
#include "host/sysutils/sysutils.h"

namespace {

using ctps_fuzz::Check;

Variant ValueOf(const std::string& spec) {
  if (spec.empty()) return Variant();
  const std::string text = spec.substr(1);
  switch (spec[0]) {
    case 'i': return Variant(static_cast<int64_t>(std::strtoll(text.c_str(), nullptr, 10)));
    case 'f': return Variant(std::strtod(text.c_str(), nullptr));
    case 'd': return Variant::FromDate(std::strtod(text.c_str(), nullptr));
    case 's': return Variant(text);
    case 'b': return Variant(!text.empty() && text[0] == '1');
    default: return Variant();
  }
}

// The text written, or nothing when the mask or the value was refused.
std::optional<std::string> Written(const std::string& mask, const Variant& value, bool cached) {
  try {
    if (cached) return Xelosfuncoes_u::nFormatStr(mask, value);
    return nrw::payroll::NFormatMask::Parse(mask).Format(value);
  } catch (const Exception& e) {
    Check(!e.Message().empty(), "a refusal says why", mask);
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string mask = input.substr(0, newline);
  const Variant value = ValueOf(newline == std::string::npos ? "" : input.substr(newline + 1));

  const std::optional<std::string> fresh = Written(mask, value, false);
  const std::optional<std::string> cached = Written(mask, value, true);
  Check(fresh == cached, "nFormatStr answers as a freshly read mask", input,
        (fresh ? *fresh : "(refused)") + " / " + (cached ? *cached : "(refused)"));
  Check(Written(mask, value, true) == cached, "a cached mask answers the same again", input);
  return 0;
}
