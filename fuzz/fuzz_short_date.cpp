// The short-date parser over any parameter text (pDataInicial, pDataFinal,
// pDataEmissao). What must hold: StrToDateDef falls back exactly when
// TryStrToDate fails and StrToDate raises Exception then; an accepted text
// is a whole day whose day and month are the numbers written, and its
// printed form parses back to the same day.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/sysutils.h"

namespace {

using ctps_fuzz::Check;

std::vector<long long> DigitRuns(const std::string& text) {
  std::vector<long long> runs;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1'000'000'000'000LL)
      value = value * 10 + (text[i++] - '0');
    runs.push_back(value);
  }
  return runs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  constexpr TDateTime kDefault = -1.5;  // no parse can give a half day

  TDateTime parsed = 0;
  const bool ok = TryStrToDate(text, parsed);
  const TDateTime fallback = StrToDateDef(text, kDefault);
  bool raised = false;
  try {
    (void)StrToDate(text);
  } catch (const Exception&) {
    raised = true;
  }
  Check(raised == !ok, "StrToDate raises exactly when TryStrToDate fails", text);
  if (!ok) {
    Check(fallback == kDefault, "a text that does not parse gives the default", text);
    return 0;
  }
  Check(fallback == parsed, "StrToDateDef agrees with TryStrToDate", text);
  Check(std::isfinite(parsed) && parsed == std::floor(parsed), "a parsed date is a whole day", text);

  int y = 0, m = 0, d = 0;
  DecodeDate(parsed, y, m, d);
  const std::vector<long long> runs = DigitRuns(text);
  Check(runs.size() >= 2, "a date has day and month", text);
  Check(runs[0] == d && runs[1] == m, "day and month are the numbers written", text,
        "decoded " + std::to_string(d) + "/" + std::to_string(m) + "/" + std::to_string(y));
  if (runs.size() == 3 && runs[2] >= 100)
    Check(runs[2] == y, "a year of three or more digits is taken as written", text, std::to_string(y));

  TDateTime again = 0;
  Check(TryStrToDate(DateToStr(parsed), again) && again == parsed, "the printed date parses back", text,
        DateToStr(parsed));
  return 0;
}
