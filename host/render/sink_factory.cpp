/*
 * Turns a format's name or a file's extension into an output format, and a format into a newly
 * made sink. Both lookups compare whole strings and give nothing for the rest, so the caller
 * decides what an unknown one means. MakeSink checks the path first, then builds the sink on
 * target.stream, which must not be null for any format.
 */
#include "host/render/sink_factory.h"

#include <filesystem>

#include "host/platform/platform.h"
#include "host/render/html_sink.h"
#include "host/render/json_lines_sink.h"
#include "host/render/pdf_sink.h"
#include "host/render/text_sink.h"
#include "host/sysutils/sysutils.h"

namespace nrw::render {

std::optional<OutputFormat> FormatByName(std::string_view name) {
  if (name == "bands") return OutputFormat::Bands;
  if (name == "text") return OutputFormat::Text;
  if (name == "pdf") return OutputFormat::Pdf;
  if (name == "html") return OutputFormat::Html;
  return std::nullopt;
}

std::optional<OutputFormat> FormatByExtension(std::string_view path) {
  // Only the last extension counts, with its dot and in lower case: "cards.v2.PDF" gives ".pdf",
  // and a name without an extension gives "", which matches nothing below.
  const std::string extension = LowerCase(platform::Utf8String(platform::Utf8Path(std::string(path)).extension()));
  if (extension == ".jsonl") return OutputFormat::Bands;
  if (extension == ".txt") return OutputFormat::Text;
  if (extension == ".pdf") return OutputFormat::Pdf;
  if (extension == ".html" || extension == ".htm") return OutputFormat::Html;
  return std::nullopt;
}

std::string FormatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::Bands: return "bands";
    case OutputFormat::Text: return "text";
    case OutputFormat::Pdf: return "pdf";
    case OutputFormat::Html: return "html";
  }
  return "";
}

bool NeedsFile(OutputFormat format) { return format == OutputFormat::Pdf; }

std::unique_ptr<report::BandSink> MakeSink(OutputFormat format, const SinkTarget& target) {
  if (NeedsFile(format) && target.path.empty())
    throw Exception("O formato '" + FormatName(format) + "' precisa de um arquivo de saída (--out).");
  switch (format) {
    case OutputFormat::Bands: return std::make_unique<JsonLinesSink>(*target.stream);
    case OutputFormat::Text: return std::make_unique<TextSink>(*target.stream);
    case OutputFormat::Pdf:
      // The path only names the file in messages; the bytes go to the stream. A thread count of 0
      // or less becomes DefaultRenderThreads().
      return std::make_unique<PdfSink>(
          *target.stream, target.path, target.title,
          PdfOptions{.renderThreads = target.renderThreads > 0 ? target.renderThreads : DefaultRenderThreads(),
                     .creationTime = target.creationTime,
                     .keywords = target.keywords});
    case OutputFormat::Html: return std::make_unique<HtmlSink>(*target.stream, target.title);
  }
  // Reached only by a value that is no enumerator, as every case above returns.
  throw Exception("Formato de saída desconhecido.");
}

}  // namespace nrw::render
