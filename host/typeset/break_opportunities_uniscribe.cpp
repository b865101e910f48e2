// Break opportunities by Uniscribe (usp10), the system's own line breaking
// rules. Uniscribe leaves mandatory breaks to its caller: line feeds and the
// other breaking characters are marked here.
#include <windows.h>
#include <usp10.h>

#include <cstdint>

#include "host/sysutils/sysutils.h"
#include "host/typeset/break_opportunities.h"

namespace nrw::typeset {

namespace {

// The text in UTF-16, and for every UTF-16 unit the byte of the UTF-8 text
// its character starts at.
struct Utf16Text {
  std::wstring units;
  std::vector<size_t> byteOf;
};

Utf16Text ToUtf16(std::string_view text) {
  Utf16Text wide;
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length && at + i < text.size(); ++i)
      code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    if (code >= 0x10000) {
      code -= 0x10000;
      wide.units += static_cast<wchar_t>(0xD800 + (code >> 10));
      wide.units += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
      wide.byteOf.insert(wide.byteOf.end(), 2, at);
    } else {
      wide.units += static_cast<wchar_t>(code);
      wide.byteOf.push_back(at);
    }
    at += length;
  }
  return wide;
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

// Uniscribe's attributes of every UTF-16 unit, item by item.
std::vector<SCRIPT_LOGATTR> LogicalAttributes(const std::wstring& units) {
  const int length = static_cast<int>(units.size());
  std::vector<SCRIPT_ITEM> items(16);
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
  std::vector<SCRIPT_LOGATTR> attributes(units.size());
  std::vector<SCRIPT_LOGATTR> pair;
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
  return attributes;
}

}  // namespace

std::vector<BreakAfter> LineBreakOpportunities(std::string_view text) {
  std::vector<BreakAfter> breaks(text.size(), BreakAfter::None);
  if (text.empty()) return breaks;
  const Utf16Text wide = ToUtf16(text);
  const std::vector<SCRIPT_LOGATTR> attributes = LogicalAttributes(wide.units);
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
  return breaks;
}

}  // namespace nrw::typeset
