#include "host/render/text_sink.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "host/sysutils/sysutils.h"

namespace nrw::render {

namespace {

// The characters of a cell's text, one UTF-8 sequence each. Line breaks and
// other control characters become blanks: a cell is one line of the form.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> chars;
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (lead >= 0xF0)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC0)
      length = 2;
    length = std::min(length, text.size() - i);
    if (lead < 0x20 || lead == 0x7F)
      chars.emplace_back(" ");
    else
      chars.push_back(text.substr(i, length));
    i += length;
  }
  return chars;
}

int ToColumns(double mm) { return static_cast<int>(std::lround(mm / TextSink::kMmPerColumn)); }

}  // namespace

TextSink::TextSink(std::ostream& out) : out_(out) {}

void TextSink::BeginDocument(const report::PageDef& page) {
  columns_ = std::max(1, static_cast<int>((page.widthMm - page.marginLeftMm - page.marginRightMm) / kMmPerColumn));
}

void TextSink::Band(const report::PrintedBand& band) {
  const report::BandDef& def = *band.band;
  // Cells that share a top form one line; the lines follow their tops.
  std::set<double> tops;
  for (const auto& cell : def.cells) tops.insert(cell.yMm);
  for (const double top : tops) {
    grid_.assign(static_cast<size_t>(columns_), " ");
    for (size_t c = 0; c < def.cells.size(); ++c) {
      const report::CellDef& cell = def.cells[c];
      if (cell.yMm != top) continue;
      const int start = std::clamp(ToColumns(cell.xMm), 0, columns_);
      const int width = cell.widthMm > 0 ? std::min(ToColumns(cell.widthMm), columns_ - start) : columns_ - start;
      if (width <= 0) continue;
      // A view of the band's own text: the views that Characters returns must
      // outlive this statement.
      const std::string_view text = c < band.cellTexts.size() ? std::string_view(band.cellTexts[c]) : std::string_view();
      auto chars = Characters(text);
      if (chars.size() > static_cast<size_t>(width)) chars.resize(static_cast<size_t>(width));
      const int free = width - static_cast<int>(chars.size());
      int offset = 0;
      if (cell.align == report::Align::Right) offset = free;
      if (cell.align == report::Align::Center) offset = free / 2;
      for (size_t k = 0; k < chars.size(); ++k) grid_[static_cast<size_t>(start + offset) + k] = chars[k];
    }
    std::string line;
    for (const auto& ch : grid_) line += ch;
    line.erase(line.find_last_not_of(' ') + 1);
    line += '\n';
    out_ << line;
  }
  if (def.lineBelow) out_ << std::string(static_cast<size_t>(columns_), '-') << '\n';
}

void TextSink::EndPage(int, int) { out_ << std::string(static_cast<size_t>(columns_), '=') << "\n\n"; }

void TextSink::Progress(int, int) {}

void TextSink::EndDocument(report::RunEnd end, const std::string& message) {
  if (end == report::RunEnd::Cancelled) out_ << "*** Relatório cancelado pelo usuário.\n";
  if (end == report::RunEnd::Error) out_ << "*** Erro: " << message << '\n';
  out_.flush();
  if (!out_) throw Exception("Falha ao gravar a saída do relatório.");
}

}  // namespace nrw::render
