// TextSink: the report as plain text for a terminal or a text file. Each
// row of a band's cells is placed on a grid of character columns that maps
// the page's millimetres, so columns line up as on paper. Every cell keeps
// its columns, one blank before the next, and shows the lines the engine
// placed for the PDF; a line wider than its columns goes on in further
// lines of the same columns, broken at blanks, so that a run of non-blank
// characters the PDF prints on one line (a CNPJ, a date, an amount, a
// signature rule) is never split. Nothing is cut. A blank line goes
// before each band that opens a section (one that does not continue a
// header) below the first of its page. Hebrew and
// Arabic are written in the order they are shown (right to left), as a
// terminal or printer lays out bytes one after the other. The pages are the
// engine's; a page ends with a rule of '='.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/band_sink.h"
#include "host/typeset/bidi_order.h"
#include "host/typeset/text_measure.h"

namespace nrw::render {

class TextSink : public report::BandSink {
 public:
  // Millimetres per character column: narrower than the 8 pt glyphs of
  // digits, punctuation and underscores the rows print in DejaVu Sans, so a
  // PDF line of the body fits its cell's columns (a CNPJ in 31 mm, "Sindical"
  // in 14.5 mm, a signature rule of 56 underscores in 84 mm); an A4 page
  // with 12 mm margins gives 132 columns, a wide printer's line.
  static constexpr double kMmPerColumn = 1.4;

  // Writes well-formed UTF-8 text to out, which must outlive the sink: a
  // malformed byte of a cell's text is written as U+FFFD. Flushed only at
  // the end of the document.
  explicit TextSink(std::ostream& out);

  void BeginDocument(const report::PageDef& page) override;
  void BeginPage(int page, int physicalPage) override;
  void Band(const report::PrintedBand& band) override;
  void EndPage(int page, int physicalPage) override;
  void Progress(int done, int total) override;
  // A text sink of its own over `out`, as wide as this one: a page's text
  // depends on nothing before it.
  std::unique_ptr<report::BandSink> NewPiece(std::ostream& out) const override;
  void WritePiece(std::string_view bytes, int /*pagesBefore*/) override { out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }
  // Writes a closing note for a cancelled or failed run. Throws Exception
  // "Falha ao gravar a saída do relatório." when the stream failed at any
  // point of the run; the other calls only write.
  void EndDocument(report::RunEnd end, const std::string& message) override;

  int Columns() const { return columns_; }

 private:
  std::ostream& out_;
  int columns_ = 93;
  // One entry per column of the line being composed: the UTF-8 bytes of the
  // character there.
  std::vector<std::string> grid_;
  // The cells of the row being composed, and their lines.
  struct Column {
    int start = 0;
    int width = 0;
    report::Align align = report::Align::Left;
    std::string_view text;
    // Spans of `text`, one a line of the output.
    std::vector<typeset::LineSpan> lines;
    // The order the lines are shown in, over the cell's whole text.
    typeset::BidiText bidi{std::string_view()};
  };
  std::vector<Column> cells_;
  // Whether a band of the body printed on this page, and whether the last
  // line written is empty: a section's blank line goes between bands only.
  bool bodyBegun_ = false;
  bool lastLineEmpty_ = false;
};

}  // namespace nrw::render
