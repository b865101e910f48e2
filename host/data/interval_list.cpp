/*
 * Reads the numbers and ranges a user typed, in one left-to-right pass, and tests numbers against
 * the result. Run alternates entries and separators over a shared position; Entry and Number move
 * it forward, and a misfit throws with the whole text. "1;3-5; 8" gives the values 1 and 8 and the
 * range 3 to 5.
 */
#include "host/data/interval_list.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

#include "host/sysutils/sysutils.h"

namespace nrw::data {
namespace {

// The cast keeps bytes above 127 from turning negative where char is signed and passing as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ';' || c == ','; }

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  IntervalList Run() {
    IntervalList list;
    while (true) {
      SkipBlanks();
      if (AtEnd()) break;
      if (!IsSeparator(text_[pos_])) Entry(list);
      SkipBlanks();
      if (AtEnd()) break;
      // An entry must be followed by a separator or the end, so "1 2" and "1-2-3" both fail here.
      if (!IsSeparator(text_[pos_])) Fail();
      ++pos_;
    }
    return list;
  }

 private:
  void Entry(IntervalList& list) {
    const int64_t first = Number();
    SkipBlanks();
    if (!AtEnd() && text_[pos_] == '-') {
      ++pos_;
      SkipBlanks();
      // Ranges are kept as typed, even repeated or reversed; for 5-3 Contains finds no v with 5 <=
      // v <= 3.
      list.ranges.emplace_back(first, Number());
    } else if (seen_.insert(first).second) {
      list.values.push_back(first);
    }
  }

  int64_t Number() {
    const std::size_t start = pos_;
    while (!AtEnd() && IsDigit(text_[pos_])) ++pos_;
    if (pos_ == start) Fail();
    int64_t value = 0;
    const auto res = std::from_chars(text_.data() + start, text_.data() + pos_, value);
    if (res.ec != std::errc()) Fail();  // beyond int64
    return value;
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
  }
  [[noreturn]] void Fail() const { throw Exception("Intervalo inválido: '" + std::string(text_) + "'"); }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::unordered_set<int64_t> seen_;  // the values so far, so a long list parses in linear time
};

}  // namespace

bool IntervalList::Contains(int64_t v) const {
  if (std::find(values.begin(), values.end(), v) != values.end()) return true;
  return std::any_of(ranges.begin(), ranges.end(),
                     [v](const auto& r) { return r.first <= v && v <= r.second; });
}

bool OnlySeparators(std::string_view text) {
  bool separator = false;
  for (const char c : text) {
    if (IsSeparator(c))
      separator = true;
    else if (!IsBlank(c))
      return false;
  }
  return separator;
}

IntervalList ParseIntervalList(std::string_view text) { return Parser(text).Run(); }

}  // namespace nrw::data
