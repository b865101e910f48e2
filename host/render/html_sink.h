// HtmlSink: prints the report as one self-contained HTML file (inline CSS,
// print CSS for the page size and margins, the family's regular and bold
// font files embedded in the head), one page box per printed page,
// with the bands placed in millimetres as on the PDF. Each page goes to the
// stream as it is printed; nothing is kept for the whole document.
#pragma once

#include <ostream>
#include <string>

#include "host/report/band_sink.h"

namespace nrw::render {

class HtmlSink : public report::BandSink {
 public:
  // Writes UTF-8 HTML to out, which must outlive the sink. The title is
  // escaped and shown in the browser's tab.
  explicit HtmlSink(std::ostream& out, std::string title = "Relatório");

  // These three only write: a failure of the stream is found at the next
  // EndPage or EndDocument.
  void BeginDocument(const report::PageDef& page) override;
  void BeginPage(int page, int physicalPage) override;
  void Band(const report::PrintedBand& band) override;
  // Flushes the page; throws Exception "Erro ao gravar o arquivo HTML: a
  // gravação falhou." when the stream failed.
  void EndPage(int page, int physicalPage) override;
  void Progress(int done, int total) override;
  // Closes the page under way and the document, whatever the end, so a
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
};

}  // namespace nrw::render
