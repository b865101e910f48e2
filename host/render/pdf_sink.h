// PdfSink: prints the report as a PDF file through cairo and pango, one
// page written as each page ends, so the memory used does not grow with the
// number of pages.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "host/report/band_sink.h"

namespace nrw::render {

class PdfSink : public report::BandSink {
 public:
  // Writes to the file at path, created (or truncated) by BeginDocument;
  // nothing touches the file before that. The title goes to the document's
  // properties.
  explicit PdfSink(std::string path, std::string title = "Relatório");
  // Writes to `out`, which must outlive the sink; `shownPath` is the file's
  // name in messages.
  PdfSink(std::ostream& out, std::string shownPath, std::string title);
  ~PdfSink() override;
  PdfSink(const PdfSink&) = delete;
  PdfSink& operator=(const PdfSink&) = delete;

  // Throws Exception "Não foi possível criar o arquivo PDF "PATH": REASON."
  // when the file cannot be created.
  void BeginDocument(const report::PageDef& page) override;
  // Before BeginDocument, or after one that could not create the file,
  // these calls and EndDocument do nothing.
  void BeginPage(int page, int physicalPage) override;
  void Band(const report::PrintedBand& band) override;
  // Throws Exception "Erro ao gravar a página do arquivo PDF "PATH":
  // REASON." when cairo could not write the page.
  void EndPage(int page, int physicalPage) override;
  void Progress(int done, int total) override;
  // Closes the file, whatever the end: a cancelled or failed run leaves a
  // valid PDF of the pages printed so far (the page under way included); its
  // subject, and a line below the last band when there is room, say that
  // the run was cancelled or name the error. Throws Exception "Erro ao
  // fechar o arquivo PDF "PATH": REASON." when cairo reports an error or a
  // write, the last flush or the close of the file failed.
  void EndDocument(report::RunEnd end, const std::string& message) override;

 private:
  struct Cairo;
  struct Style;

  Style& StyleFor(bool bold, double sizePt);
  void DrawCell(const report::CellDef& cell, const report::PrintedCell& placed);
  void ThrowOnError(const char* doing) const;

  std::string path_;
  std::string title_;
  // The file PdfSink opened itself (by path), and where the document goes;
  // both outlive cairo_, whose surface writes on its way out.
  std::unique_ptr<std::ofstream> ownFile_;
  std::ostream* out_ = nullptr;
  report::PageDef page_;
  std::unique_ptr<Cairo> cairo_;
  // Keyed by (bold, size in tenths of a point): a layout made once per style
  // and reused for every cell of that style.
  std::map<std::pair<bool, int>, std::unique_ptr<Style>> styles_;
  bool pageOpen_ = false;
  // The foot of the lowest band of the page under way.
  double bottomMm_ = 0;
};

// The PDF sink of a run: a PdfSink over `out`. In a build without the PDF
// writer (CTPS_PDF=OFF) it raises Exception "A saída em PDF não está
// disponível nesta versão do programa." instead.
std::unique_ptr<report::BandSink> MakePdfSink(std::ostream& out, const std::string& shownPath,
                                              const std::string& title);

}  // namespace nrw::render
