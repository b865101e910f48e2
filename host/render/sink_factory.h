// Output formats of a report run and the sink that writes each.
#pragma once

#include <ctime>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host/report/band_sink.h"

namespace nrw::render {

enum class OutputFormat { Bands, Text, Pdf, Html };

// "bands" (JSON lines), "text", "pdf", "html"; nothing for another name.
std::optional<OutputFormat> FormatByName(std::string_view name);
// From a file name's extension (.jsonl, .txt, .pdf, .html or .htm, any
// case); nothing for another one.
std::optional<OutputFormat> FormatByExtension(std::string_view path);
std::string FormatName(OutputFormat format);
// True for formats that are written to a file only (never to a terminal).
bool NeedsFile(OutputFormat format);

struct SinkTarget {
  std::ostream* stream = nullptr;  // where stream formats write
  std::string path;                // the output file's name, as messages show it; "" for standard output
  std::string title;               // the document's title, for formats that show one
  std::string keywords;            // the document's keywords, for formats whose files carry them
  int renderThreads = 0;           // threads that build PDF pages; 0: DefaultRenderThreads()
  std::optional<std::time_t> creationTime;  // the PDF's creation date; nothing: when it is written
};

// The sink of a format, the caller's: every format writes target.stream,
// which must outlive the sink. Raises
// Exception "O formato 'pdf' precisa de um arquivo de saída (--out)." for a
// file-only format without a path.
std::unique_ptr<report::BandSink> MakeSink(OutputFormat format, const SinkTarget& target);

}  // namespace nrw::render
