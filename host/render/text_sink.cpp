#include "host/render/text_sink.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "host/sysutils/sysutils.h"
#include "host/sysutils/utf8.h"
#include "host/typeset/line_breaking.h"

namespace nrw::render {

namespace {

// The characters of a printable text, one UTF-8 sequence each: the text is
// well-formed, so every byte past ASCII starts a sequence.
std::vector<std::string_view> Characters(std::string_view line) {
  std::vector<std::string_view> chars;
  size_t i = 0;
  while (i < line.size()) {
    const size_t length = Utf8CharacterLength(line, i);
    chars.push_back(line.substr(i, length));
    i += length;
  }
  return chars;
}

// A piece of printable text measured in character columns.
double CountCharacters(std::string_view piece) { return static_cast<double>(Utf8CharacterCount(piece)); }

int ToColumns(double mm) { return static_cast<int>(std::lround(mm / TextSink::kMmPerColumn)); }

// What of a cell's text landed on this page: from its first line placed
// here to its last, as one piece of its printable text.
std::string_view TextOnThisPage(const report::PrintedCell& cell) {
  if (cell.lines.empty()) return {};
  const char* begin = cell.lines.front().text.data();
  const char* end = cell.lines.back().text.data() + cell.lines.back().text.size();
  return std::string_view(begin, static_cast<size_t>(end - begin));
}

}  // namespace

TextSink::TextSink(std::ostream& out) : out_(out) {}

void TextSink::BeginDocument(const report::PageDef& page) {
  columns_ = std::max(1, static_cast<int>((page.widthMm - page.marginLeftMm - page.marginRightMm) / kMmPerColumn));
}

void TextSink::Band(const report::PrintedBand& band) {
  const report::BandDef& def = *band.band;
  // Cells that share a top form one row; the rows follow their tops.
  std::set<double> tops;
  for (const auto& cell : def.cells) tops.insert(cell.yMm);
  for (const double top : tops) {
    // Each cell of the row gets its columns, less one blank before the next
    // column, and as many lines as its text needs there.
    cells_.clear();
    size_t rowLines = 0;
    for (size_t c = 0; c < def.cells.size(); ++c) {
      const report::CellDef& cell = def.cells[c];
      if (cell.yMm != top) continue;
      const int start = std::clamp(ToColumns(cell.xMm), 0, columns_);
      const int end = cell.widthMm > 0 ? std::clamp(ToColumns(cell.xMm + cell.widthMm), start, columns_) : columns_;
      if (start >= columns_) continue;
      const int width = std::max(1, end - start - (end < columns_ ? 1 : 0));
      Column& column = cells_.emplace_back();
      column.start = start;
      column.width = width;
      column.align = cell.align;
      column.text = c < band.cells.size() ? TextOnThisPage(band.cells[c]) : std::string_view();
      // Lines break on the text as stored; each is then laid out in the
      // order it is read, by the paragraphs of the whole cell.
      column.bidi = typeset::BidiText(c < band.cells.size() ? std::string_view(band.cells[c].text) : column.text);
      column.offset = column.text.empty() ? 0 : static_cast<uint32_t>(column.text.data() - band.cells[c].text.data());
      typeset::BreakIntoLines(column.text, width, CountCharacters, column.lines);
      rowLines = std::max(rowLines, column.lines.size());
    }
    // A row keeps its line even when empty, as on paper; on the pages after
    // the first of a band split between pages only what goes on prints.
    if (rowLines == 0 && band.piece == 0) rowLines = 1;
    for (size_t k = 0; k < rowLines; ++k) {
      grid_.assign(static_cast<size_t>(columns_), " ");
      for (const Column& column : cells_) {
        if (k >= column.lines.size()) continue;
        const typeset::LineSpan& span = column.lines[k];
        const std::string shown = column.bidi.VisualLine(column.offset + span.begin, span.length);
        const auto chars = Characters(shown);
        const int free = column.width - static_cast<int>(chars.size());
        int offset = 0;
        if (column.align == report::Align::Right) offset = std::max(0, free);
        if (column.align == report::Align::Center) offset = std::max(0, free / 2);
        for (size_t i = 0; i < chars.size(); ++i) {
          const size_t at = static_cast<size_t>(column.start + offset) + i;
          if (at < grid_.size()) grid_[at] = chars[i];
        }
      }
      std::string line;
      for (const auto& ch : grid_) line += ch;
      line.erase(line.find_last_not_of(' ') + 1);
      line += '\n';
      out_ << line;
    }
  }
  if (def.lineBelow && band.lastPiece) out_ << std::string(static_cast<size_t>(columns_), '-') << '\n';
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
