// PdfSink: prints the report as a PDF file. It turns the bands into pages
// (host/render/pdf/pdf_page.h) and hands each, as it ends, to the document
// of host/render/pdf (pdf_document.h), which builds them on worker threads
// and writes them in order, so the memory used does not grow with the
// number of pages, and embeds the fonts' subsets at the end.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/render/pdf/pdf_navigation.h"
#include "host/report/band_sink.h"
#include "host/typeset/bidi_order.h"

namespace nrw::typeset {
class FontFamily;
class Face;
}  // namespace nrw::typeset

namespace nrw::render {

namespace pdf {
class PdfDocument;
class PageDrawing;
}  // namespace pdf

// The machine's cores, at most 8 (and at least 1): past eight workers the
// single thread that prints the bands is what the run waits for.
int DefaultRenderThreads();

struct PdfOptions {
  // Threads that build and compress pages; 1 builds them on the printing
  // thread. The file's bytes are the same for every number.
  int renderThreads = 1;
  // The document's creation date (the program gives SOURCE_DATE_EPOCH's,
  // for reproducible output); by default the time the document ends.
  std::optional<std::time_t> creationTime;
  // The document's keywords, in its information.
  std::string keywords;
};

class PdfSink : public report::BandSink {
 public:
  // Writes to the file at path, created (or truncated) by BeginDocument;
  // nothing touches the file before that. The title goes to the document's
  // properties.
  explicit PdfSink(std::string path, std::string title = "Relatório", PdfOptions options = {});
  // Writes to `out`, which must outlive the sink; `shownPath` is the file's
  // name in messages.
  PdfSink(std::ostream& out, std::string shownPath, std::string title, PdfOptions options = {});
  // A sink dropped without EndDocument still closes a readable file.
  ~PdfSink() override;
  PdfSink(const PdfSink&) = delete;
  PdfSink& operator=(const PdfSink&) = delete;

  // Throws Exception "Não foi possível criar o arquivo PDF "PATH": REASON."
  // when the file cannot be created, and, before the file is touched, the
  // font family's own error when the page's family is not installed and
  // CheckEmbeddable's (pdf/pdf_fonts.h) for a face the PDF cannot embed.
  void BeginDocument(const report::PageDef& page) override;
  // The card's bookmark ("REGISTRATION - EMPLOYEE", under its company's
  // when the document holds several), its page labels from 1, and its
  // company and period in the document's author and subject.
  void BeginCard(const report::CardStart& card) override;
  // Before BeginDocument, or after one that could not create the file,
  // these calls and EndDocument do nothing.
  void BeginPage(int page, int physicalPage) override;
  // Draws the lines the engine placed in `band.cells`, the cells' frames,
  // the band's shading and, on its last piece, its rule.
  void Band(const report::PrintedBand& band) override;
  // Throws Exception "Erro ao gravar a página do arquivo PDF "PATH":
  // REASON." when a page could not be written (with worker threads, the
  // page may be one that ended before this one).
  void EndPage(int page, int physicalPage) override;
  void Progress(int done, int total) override;
  // A sink of a slice's pages: it draws them as this one would and builds
  // them with this one's document (fonts, compression) on the slice's
  // thread, and writes each built page, and each card when its first page
  // opens, for WritePiece to add in order; nullptr before BeginDocument.
  std::unique_ptr<report::BandSink> NewPiece(std::ostream& out) const override;
  void WritePiece(std::string_view bytes, int pagesBefore) override;
  // A stopped run's note goes on the page under way.
  bool DrawsOnThePageUnderWay() const override { return true; }
  // With page-building threads allowed: a slice's pages are built beside
  // its report.
  bool FormatsPiecesApart() const override { return options_.renderThreads > 1; }
  // Closes the file, whatever the end: a cancelled or failed run leaves a
  // valid PDF/A-1b file of the pages printed so far (the page under way
  // included); a key of its information (pdf::kRunEndKey, mirrored in the
  // XMP metadata), and a line below the last band when there is room, say
  // that the run was cancelled or name the error. Throws Exception "Erro ao
  // fechar o arquivo PDF "PATH": REASON." when a write, the last flush or
  // the close of the file failed.
  void EndDocument(report::RunEnd end, const std::string& message) override;

 private:
  void OpenPage();
  void SubmitPage();
  void DrawNote(const std::string& note);
  // A line of `text` (a piece of it), at (x, y) in points.
  void DrawLine(int font, double sizePt, double x, double y, const typeset::BidiText& bidi, std::string_view text,
                std::string_view line);
  int FontIndex(bool bold) const;
  double X(double mm) const;
  double Y(double mm) const;

  // A piece (NewPiece): where it writes, the document that builds its
  // pages, and the card that waits for its first page.
  std::ostream* pieceOut_ = nullptr;
  pdf::PdfDocument* builder_ = nullptr;
  std::optional<report::CardStart> pieceCard_;

  std::string path_;
  std::string title_;
  PdfOptions options_;
  // The file PdfSink opened itself (by path), and where the document goes.
  std::unique_ptr<std::ofstream> ownFile_;
  std::ostream* out_ = nullptr;
  report::PageDef page_;
  std::shared_ptr<const typeset::FontFamily> family_;
  std::vector<const typeset::Face*> faces_;  // by font index: regular, then bold when it differs
  std::unique_ptr<pdf::PdfDocument> document_;
  std::unique_ptr<pdf::PageDrawing> drawing_;
  bool pageOpen_ = false;
  // The foot of the lowest band of the page under way.
  double bottomMm_ = 0;
  // The cards printed, with the page each began on; the card told last
  // waits for its first page.
  pdf::CardMarks cards_;
  std::optional<pdf::CardMark> nextCard_;
  // The companies of the cards, each once in the order they came (the
  // author), and the period of the first card that had one (the subject).
  std::vector<std::string> companies_;
  std::string period_;
  // The runs of the line being drawn, reused from line to line.
  std::vector<typeset::DirectionalRun> runs_;
};

}  // namespace nrw::render
