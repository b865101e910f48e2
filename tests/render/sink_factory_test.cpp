// Choosing the output format by name or by the output file's extension.
#include "host/render/sink_factory.h"

#include <sstream>

#include <gtest/gtest.h>

#include "host/render/html_sink.h"
#include "host/render/json_lines_sink.h"
#include "host/render/pdf_sink.h"
#include "host/render/text_sink.h"
#include "host/sysutils/sysutils.h"

namespace nrw::render {
namespace {

TEST(SinkFactory, KnowsTheFormatsByNameAndByExtension) {
  EXPECT_EQ(FormatByName("bands"), OutputFormat::Bands);
  EXPECT_EQ(FormatByName("text"), OutputFormat::Text);
  EXPECT_EQ(FormatByName("pdf"), OutputFormat::Pdf);
  EXPECT_EQ(FormatByName("html"), OutputFormat::Html);
  EXPECT_EQ(FormatByName("json"), std::nullopt);
  // The lookup by name is case-sensitive, while the one by extension below accepts "CARTOES.PDF".
  EXPECT_EQ(FormatByName("Bands"), std::nullopt) << "names are exact, as the command line shows them";

  struct Case {
    const char* path;
    std::optional<OutputFormat> format;
  };
  // The extension is what follows the last dot: "a.b/cartoes.html" is HTML despite the dot in its
  // directory, and a bare "pdf" has no extension at all. An extension that is not known gives no
  // format, so a caller has to handle nullopt.
  const Case cases[] = {
      {"out/cartoes.jsonl", OutputFormat::Bands}, {"cartoes.txt", OutputFormat::Text},
      {"CARTOES.PDF", OutputFormat::Pdf},         {"a.b/cartoes.html", OutputFormat::Html},
      {"cartoes.htm", OutputFormat::Html},        {"cartoes.json", std::nullopt},
      {"cartoes", std::nullopt},                  {"pdf", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FormatByExtension(c.path), c.format);
  }
}

TEST(SinkFactory, MakesTheSinkOfEachFormat) {
  std::ostringstream out;
  // The cast gives null for a sink of another class, so this checks the concrete type and not just
  // that a sink was made.
  EXPECT_NE(dynamic_cast<JsonLinesSink*>(MakeSink(OutputFormat::Bands, {.stream = &out}).get()), nullptr);
  EXPECT_NE(dynamic_cast<TextSink*>(MakeSink(OutputFormat::Text, {.stream = &out}).get()), nullptr);
  EXPECT_NE(dynamic_cast<HtmlSink*>(MakeSink(OutputFormat::Html, {.stream = &out}).get()), nullptr);
  EXPECT_THROW(MakeSink(OutputFormat::Pdf, {.stream = &out}), Exception) << "a PDF needs a file";
  // The three sinks made above shared this stream and are already destroyed, so neither making nor
  // destroying an unused sink may write.
  EXPECT_EQ(out.str(), "") << "no sink writes before its document begins";
}

}  // namespace
}  // namespace nrw::render
