// The interval lists that users type in report parameters ("1;3-5; 8"):
// one grammar for every reader, so what FilterInterval accepts is exactly
// what the company selection accepts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nrw::data {

// Entries separated by ";" or ",": a whole number, or a range "a-b" (both
// ends included). Blanks are allowed around entries and around the dash,
// and empty entries are skipped. A range whose start lies after its end
// holds nothing, as SQL's Between does.
struct IntervalList {
  std::vector<int64_t> values;                     // distinct, in order of appearance
  std::vector<std::pair<int64_t, int64_t>> ranges;  // in order of appearance

  bool Empty() const { return values.empty() && ranges.empty(); }
  bool Contains(int64_t v) const;
};

// A list that selects nothing whatever the codes are: what a selection with
// no members is written as, since the empty list means "no restriction".
inline constexpr std::string_view kEmptyIntervalList = "1-0";

// Whether the text holds separators and nothing but separators and blanks
// (";", " ; ,"): a list of no entries, which reads as the empty list does.
// A text of blanks only holds no separator and is not such a list.
bool OnlySeparators(std::string_view text);

// Raises Exception "Intervalo inválido: 'TEXT'" for anything outside the
// grammar (letters, quotes, parentheses, signs, a number beyond int64).
IntervalList ParseIntervalList(std::string_view text);

}  // namespace nrw::data
