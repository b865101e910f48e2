#include "host/render/printed_cell.h"

#include <algorithm>

namespace nrw::render {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence starting at text[i], or 0.
// Overlong forms, surrogates and code points past U+10FFFF are malformed.
size_t SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string PrintableLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      line += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
      ++i;
      continue;
    }
    const size_t length = SequenceLength(text, i);
    if (length == 0) {
      line += kReplacement;
      ++i;
    } else {
      line.append(text.substr(i, length));
      i += length;
    }
  }
  return line;
}

CellBox PlaceCell(const report::CellDef& cell, const report::BandDef& band,
                  const report::PageDef& page) {
  const double contentWidth = page.widthMm - page.marginLeftMm - page.marginRightMm;
  CellBox box;
  box.xMm = std::max(0.0, cell.xMm);
  box.yMm = std::max(0.0, cell.yMm);
  const double room = contentWidth - box.xMm;
  box.widthMm = cell.widthMm > 0 ? std::min(cell.widthMm - (box.xMm - cell.xMm), room) : room;
  box.heightMm = cell.heightMm > 0 ? cell.heightMm : band.heightMm - box.yMm;
  return box;
}

double CellPaddingMm(double cellWidthMm) { return cellWidthMm >= 4 ? 0.8 : 0; }

}  // namespace nrw::render
