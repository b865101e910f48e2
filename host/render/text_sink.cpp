#include "host/render/text_sink.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "host/sysutils/sysutils.h"
#include "host/sysutils/utf8.h"
#include "host/typeset/grapheme_clusters.h"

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

// Breaks one line the engine placed into lines of at most `width` columns,
// at blanks only, so that a run of non-blank characters stays on one line;
// only a run wider than the whole width is broken, between its grapheme
// clusters. The spans are offsets into `line`.
void BreakAtBlanks(std::string_view line, int width, std::vector<typeset::LineSpan>& spans) {
  const auto add = [&](size_t begin, size_t end) {
    spans.push_back({static_cast<uint32_t>(begin), static_cast<uint32_t>(end - begin), 0});
  };
  size_t begin = std::string_view::npos;  // the open line's first byte
  size_t end = 0;                         // past its last run
  double used = 0;
  for (size_t i = line.find_first_not_of(' '); i < line.size(); i = line.find_first_not_of(' ', end)) {
    const size_t runEnd = std::min(line.find(' ', i), line.size());
    const double run = CountCharacters(line.substr(i, runEnd - i));
    end = runEnd;
    if (begin != std::string_view::npos && used + 1 + run <= width) {
      used += 1 + run;
      continue;
    }
    if (begin != std::string_view::npos) add(begin, line.find_last_not_of(' ', i - 1) + 1);
    begin = i;
    used = run;
    while (used > width) {
      // The longest head of whole clusters that fits, one cluster at least.
      size_t cut = begin;
      double fits = 0;
      while (cut < runEnd) {
        const size_t next = typeset::GraphemeClusterEnd(line, cut);
        const double cluster = CountCharacters(line.substr(cut, next - cut));
        if (cut > begin && fits + cluster > width) break;
        fits += cluster;
        cut = next;
      }
      if (cut >= runEnd) break;
      add(begin, cut);
      begin = cut;
      used -= fits;
    }
  }
  if (begin != std::string_view::npos) add(begin, end);
}

}  // namespace

TextSink::TextSink(std::ostream& out) : out_(out) {}

void TextSink::BeginDocument(const report::PageDef& page) {
  columns_ = std::max(1, static_cast<int>((page.widthMm - page.marginLeftMm - page.marginRightMm) / kMmPerColumn));
}

std::unique_ptr<report::BandSink> TextSink::NewPiece(std::ostream& out) const {
  auto piece = std::make_unique<TextSink>(out);
  piece->columns_ = columns_;
  return piece;
}

void TextSink::BeginPage(int, int) { bodyBegun_ = false; }

void TextSink::Band(const report::PrintedBand& band) {
  const report::BandDef& def = *band.band;
  if (!band.pageHeaderOrFooter) {
    if (bodyBegun_ && def.continues == 0 && band.piece == 0 && !lastLineEmpty_) out_ << '\n';
    bodyBegun_ = true;
  }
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
      // The lines the engine placed, as the PDF prints them; a line wider
      // than the column goes on in further lines, broken at blanks. Each is
      // laid out in the order it is read, by the paragraphs of the cell.
      if (c < band.cells.size()) {
        const report::PrintedCell& printed = band.cells[c];
        column.text = printed.text;
        column.bidi = typeset::BidiText(column.text);
        for (const report::PlacedLine& placed : printed.lines) {
          const size_t first = column.lines.size();
          BreakAtBlanks(placed.text, width, column.lines);
          if (column.lines.size() == first) column.lines.push_back({});  // an empty line keeps its place
          const auto at = static_cast<uint32_t>(placed.text.data() - printed.text.data());
          for (size_t k = first; k < column.lines.size(); ++k) column.lines[k].begin += at;
        }
      }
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
        const std::string shown = column.bidi.VisualLine(span.begin, span.length);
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
      lastLineEmpty_ = line.empty();
      line += '\n';
      out_ << line;
    }
  }
  if (def.lineBelow && band.lastPiece) {
    out_ << std::string(static_cast<size_t>(columns_), '-') << '\n';
    lastLineEmpty_ = false;
  }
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
