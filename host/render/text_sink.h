// TextSink: the report as plain text for a terminal or a text file. Each
// band becomes one line per row of cells, placed on a grid of character
// columns that maps the page's millimetres, so columns line up as on paper.
// A page ends with a rule of '='.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/report/band_sink.h"

namespace nrw::render {

class TextSink : public report::BandSink {
 public:
  // Millimetres per character column: a 9 pt monospaced glyph is about this
  // wide, so an A4 page with 12 mm margins gives 93 columns.
  static constexpr double kMmPerColumn = 2.0;

  // Writes well-formed UTF-8 text to out, which must outlive the sink: a
  // malformed byte of a cell's text is written as U+FFFD. Flushed only at
  // the end of the document.
  explicit TextSink(std::ostream& out);

  void BeginDocument(const report::PageDef& page) override;
  void Band(const report::PrintedBand& band) override;
  void EndPage(int page, int physicalPage) override;
  void Progress(int done, int total) override;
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
};

}  // namespace nrw::render
