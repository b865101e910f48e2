// JsonLinesSink: the report as JSON lines, one object per printed band, page
// end and progress call, then one last line telling how the run ended.
// Checks and tools read this format, so it stays exactly as written here:
//   {"band": N, "page": P, "values": {"C1": "...", ..., "RMatricula": "..."}}
//   {"pageEnd": P}
//   {"progress": [done, total]}
//   {"end": "completed"} | {"end": "cancelled"} | {"end": "error", "message": "..."}
// "values" holds the output parameters the report definition declares, in
// its order. A band
// the plug-in printed is one line, on the page where it began; page headers
// and footers, and header bands the engine printed again above rows that go
// on to a new page, are not written.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/band_sink.h"

namespace nrw::render {

class JsonLinesSink : public report::BandSink {
 public:
  // Writes to out, which must outlive the sink. Lines go through the
  // stream's own buffer; the sink flushes only at the end of the document.
  explicit JsonLinesSink(std::ostream& out);

  void Band(const report::PrintedBand& band) override;
  void EndPage(int page, int physicalPage) override;
  // {"blankPage": N}, N the page's number in its card.
  void BlankPage(int page, int physicalPage) override;
  void Progress(int done, int total) override;
  // The band log leaves out page headers and footers.
  bool PrintsPageFrames() const override { return false; }
  // A line holds the band's number, page and output values, never a cell.
  bool ReadsPlacedCells() const override { return false; }
  // A JSON lines sink of its own over `out`: no line depends on another.
  std::unique_ptr<report::BandSink> NewPiece(std::ostream& out) const override;
  void WritePiece(std::string_view bytes, int pagesBefore) override;
  // Throws Exception "Falha ao gravar a saída do relatório." when the stream
  // failed at any point of the run; the other calls only write.
  void EndDocument(report::RunEnd end, const std::string& message) override;

 private:
  // The buffer with room for at least `bytes`, to write a line into.
  char* Room(size_t bytes);
  // Hands the stream the buffer's bytes up to `end`.
  void WriteOut(const char* end) { WriteOut(std::string_view(buffer_.data(), static_cast<size_t>(end - buffer_.data()))); }
  void WriteOut(std::string_view bytes);

  std::ostream& out_;
  std::vector<char> buffer_;  // reused for every line
  // Makes the keys of `names`, the output names of the bands to come.
  void KeysOf(const std::vector<std::string>* names);

  // `"C1": "` and the like, made when a band brings other names than the
  // last (once a run): the part of a band's line before each value.
  const std::vector<std::string>* keysOf_ = nullptr;
  std::vector<std::string> keys_;
  // Per key, the value the last band wrote there, as given, and what it
  // wrote: the key, the escaped value and its closing quote. Most values are
  // the ones the band before wrote in the same place (the card's own, an
  // empty column), and their part of the line is copied whole.
  struct LastValue {
    std::string raw;
    std::string written;
  };
  std::vector<LastValue> lastValues_;
};

// Appends text as the body of a JSON string: quotes, backslashes and
// control characters escaped, bytes that are not UTF-8 replaced by U+FFFD
// (a JSON reader refuses them, and database text is where they come from).
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace nrw::render
