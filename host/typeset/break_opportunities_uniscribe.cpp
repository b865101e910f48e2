// Break opportunities by Uniscribe (usp10), the system's own line breaking
// rules. Uniscribe leaves mandatory breaks to its caller: line feeds and the
// other breaking characters are marked here.
#include <windows.h>
#include <usp10.h>

#include "host/sysutils/sysutils.h"
#include "host/sysutils/utf8.h"
#include "host/typeset/break_opportunities.h"

namespace nrw::typeset {

namespace {

// The text in UTF-16, and for every UTF-16 unit the byte of the UTF-8 text
// its character starts at; with Uniscribe's items and attributes. One per
// thread, used again text after text, so that breaking a line allocates
// nothing once its buffers have grown to the run's longest text.
struct Utf16Text {
  std::wstring units;
  std::vector<size_t> byteOf;
  std::vector<SCRIPT_ITEM> items;
  std::vector<SCRIPT_LOGATTR> attributes;
  std::vector<SCRIPT_LOGATTR> pair;
};

void ToUtf16(std::string_view text, Utf16Text& wide) {
  wide.units.clear();
  wide.byteOf.clear();
  char16_t units[2];
  for (size_t at = 0; at < text.size();) {
    const size_t start = at;
    const int count = Utf16Units(Utf8Decode(text, at), units);
    for (int i = 0; i < count; ++i) {
      wide.units += static_cast<wchar_t>(units[i]);
      wide.byteOf.push_back(start);
    }
  }
}

// Line feed, vertical tab, form feed, carriage return (unless a line feed
// follows), next line, line and paragraph separators.
bool EndsLine(const std::wstring& units, size_t at) {
  switch (units[at]) {
    case L'\n':
    case L'\v':
    case L'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029: return true;
    case L'\r': return at + 1 >= units.size() || units[at + 1] != L'\n';
    default: return false;
  }
}

bool IsLineEnding(wchar_t unit) {
  return unit == L'\n' || unit == L'\r' || unit == L'\v' || unit == L'\f' || unit == 0x0085 || unit == 0x2028 ||
         unit == 0x2029;
}

// Uniscribe's attributes of every UTF-16 unit of `wide.units`, item by
// item, into `wide.attributes`.
void LogicalAttributes(Utf16Text& wide) {
  const std::wstring& units = wide.units;
  const int length = static_cast<int>(units.size());
  std::vector<SCRIPT_ITEM>& items = wide.items;
  if (items.size() < 16) items.resize(16);
  int count = 0;
  for (;;) {
    // ScriptItemize writes one item past the count, as the end's mark.
    const HRESULT result =
        ::ScriptItemize(units.data(), length, static_cast<int>(items.size()) - 1, nullptr, nullptr, items.data(), &count);
    if (result == E_OUTOFMEMORY) {
      items.resize(items.size() * 2);
      continue;
    }
    if (FAILED(result)) throw Exception("O Uniscribe não dividiu o texto em trechos (erro " + std::to_string(result) + ").");
    break;
  }
  const auto breakSpan = [&units](int start, int end, const SCRIPT_ANALYSIS& analysis, SCRIPT_LOGATTR* into) {
    if (FAILED(::ScriptBreak(units.data() + start, end - start, &analysis, into)))
      throw Exception("O Uniscribe não achou as quebras de linha do texto.");
  };
  std::vector<SCRIPT_LOGATTR>& attributes = wide.attributes;
  attributes.resize(units.size());
  std::vector<SCRIPT_LOGATTR>& pair = wide.pair;
  for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
    const int start = items[i].iCharPos;
    const int end = items[i + 1].iCharPos;
    breakSpan(start, end, items[i].a, attributes.data() + start);
    if (i == 0) continue;
    // An item's first character has no context in its item (digits are an
    // item of their own): whether a line breaks before it is read over the
    // item before and this one together.
    const int before = items[i - 1].iCharPos;
    pair.resize(static_cast<size_t>(end - before));
    breakSpan(before, end, items[i].a, pair.data());
    attributes[static_cast<size_t>(start)] = pair[static_cast<size_t>(start - before)];
  }
}

}  // namespace

void LineBreakOpportunities(std::string_view text, std::vector<BreakAfter>& breaks) {
  breaks.assign(text.size(), BreakAfter::None);
  if (text.empty()) return;
  thread_local Utf16Text wide;
  ToUtf16(text, wide);
  LogicalAttributes(wide);
  const std::vector<SCRIPT_LOGATTR>& attributes = wide.attributes;
  const size_t count = wide.units.size();
  for (size_t j = 1; j < count; ++j) {
    // A soft break before the character at j is a break after the last
    // byte before it; never before a line ending (the ending breaks).
    if (wide.byteOf[j] != wide.byteOf[j - 1] && attributes[j].fSoftBreak && !IsLineEnding(wide.units[j]))
      breaks[wide.byteOf[j] - 1] = BreakAfter::Allowed;
  }
  for (size_t j = 0; j < count; ++j) {
    if (!IsLineEnding(wide.units[j])) continue;
    const size_t last = (j + 1 < count ? wide.byteOf[j + 1] : text.size()) - 1;
    breaks[last] = EndsLine(wide.units, j) ? BreakAfter::Forced : BreakAfter::None;
  }
  breaks.back() = BreakAfter::Forced;
}

}  // namespace nrw::typeset
