// HtmlSink: prints the report as one self-contained HTML file (inline CSS,
// print CSS for the page size and margins, the family's regular and bold
// font files embedded in the head), one page box per printed page,
// with the bands placed in millimetres as on the PDF. Each page goes to the
// stream as it is printed; nothing is kept for the whole document.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host/report/band_sink.h"

namespace nrw::render {

// The lines of the table of contents, each on a line of its own (merge
// reads them): the link after <body>, the opening of the contents that the
// end writes, their line when no card was told, and the anchor of a card's
// first page, followed by its sheet number.
inline constexpr std::string_view kContentsLink =
    "<p class=\"toc-link\"><a href=\"#sumario\">Sumário dos cartões</a></p>";
inline constexpr std::string_view kContentsOpen = "<nav id=\"sumario\" class=\"toc\"><h2>Sumário dos cartões</h2>";
inline constexpr std::string_view kNoContents = "<p>Nenhum cartão.</p>";
inline constexpr std::string_view kCardAnchor = "folha-";

class HtmlSink : public report::BandSink {
 public:
  // Writes UTF-8 HTML to out, which must outlive the sink. The title is
  // escaped and shown in the browser's tab.
  explicit HtmlSink(std::ostream& out, std::string title = "Relatório");

  // These three only write: a failure of the stream is found at the next
  // EndPage or EndDocument.
  // The head, then a link to the table of contents, which the end writes.
  void BeginDocument(const report::PageDef& page) override;
  // The card's first page gets an anchor ("folha-SHEET") and the table of
  // contents a line for it: "REGISTRATION - EMPLOYEE (COMPANY)".
  void BeginCard(const report::CardStart& card) override;
  void BeginPage(int page, int physicalPage) override;
  void Band(const report::PrintedBand& band) override;
  // Flushes the page; throws Exception "Erro ao gravar o arquivo HTML: a
  // gravação falhou." when the stream failed.
  void EndPage(int page, int physicalPage) override;
  void Progress(int done, int total) override;
  // An HTML sink of its own over `out` for a slice's pages. What depends on
  // the slices before, its sheet numbers, and what goes to the end, the
  // table of contents' lines, it writes between control characters no
  // page holds, and WritePiece puts right.
  std::unique_ptr<report::BandSink> NewPiece(std::ostream& out) const override;
  void WritePiece(std::string_view bytes, int pagesBefore) override;
  // Closes the page under way, writes the table of contents and closes the
  // document, whatever the end, so a
  // cancelled run leaves a well-formed file of what was printed; nothing
  // without BeginDocument. Throws Exception as EndPage does.
  void EndDocument(report::RunEnd end, const std::string& message) override;

 private:
  void OpenPage(int page, int physicalPage);
  void ClosePage();
  void ThrowOnStreamError() const;

  std::ostream& out_;
  std::string title_;
  report::PageDef page_;
  bool begun_ = false;
  bool pageOpen_ = false;
  // The card told last, whose first page opens next, and the table of
  // contents' lines of the cards so far (a line per card: what a streamed
  // file can only write at its end).
  std::optional<std::string> nextCard_;
  std::string contents_;
  // A piece of a slice's pages (NewPiece): sheets and contents marked.
  bool piece_ = false;
};

}  // namespace nrw::render
