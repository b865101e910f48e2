#include "host/render/text_sink.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "host/render/printed_cell.h"
#include "host/sysutils/sysutils.h"
#include "host/sysutils/utf8.h"

namespace nrw::render {

namespace {

// The characters of a printable line (PrintableLine), one UTF-8 sequence
// each: the line is well-formed, so every byte past ASCII starts a sequence.
std::vector<std::string_view> Characters(std::string_view line) {
  std::vector<std::string_view> chars;
  size_t i = 0;
  while (i < line.size()) {
    const size_t length =
        static_cast<unsigned char>(line[i]) < 0x80 ? 1 : std::max<size_t>(1, Utf8SequenceLength(line, i));
    chars.push_back(line.substr(i, length));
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
      // Malformed bytes become U+FFFD and control characters blanks, as on the
      // other formats; the views that Characters returns point into `printable`.
      const std::string printable = c < band.cellTexts.size() ? PrintableLine(band.cellTexts[c]) : std::string();
      auto chars = Characters(printable);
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
