// The JSON-lines output, byte for byte: other checks read this format.
#include "host/render/json_lines_sink.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host/sysutils/sysutils.h"
#include "render/sink_test_support.h"

namespace nrw::render {
namespace {

// These tests feed hand-built bands and run events to a JsonLinesSink over a string stream and
// compare the whole text, so even a changed space or key order fails. Printed builds the bands,
// pairing output values with output names by position. The cases move from one complete document
// to single concerns: where the names come from, the closing line, string escaping, independence
// from earlier bands, and a failed stream.
report::PrintedBand Printed(int number, int page, std::vector<std::string> values,
                            const std::vector<std::string>* names = &test::ShippedOutputs()) {
  report::PrintedBand band;
  // Only the address is kept, so the vector of names must outlive the band; a null pointer is
  // allowed and means no names.
  band.outputNames = names;
  band.number = number;
  band.page = page;
  band.outputValues = std::move(values);
  return band;
}

TEST(JsonLinesSink, WritesEachEventAsOneLineInTheFixedFormat) {
  std::ostringstream out;
  JsonLinesSink sink(out);
  sink.BeginDocument(report::PageDef{});
  sink.BeginPage(1, 1);
  report::PrintedBand header = Printed(-1, 1, std::vector<std::string>(12));
  // Page headers and footers leave no line: the expected text starts with band 8, though this band
  // went in first.
  header.pageHeaderOrFooter = true;
  sink.Band(header);
  sink.Band(Printed(8, 1, {"a", "", "", "", "", "", "", "", "i", "01/01/2020", "", "Ficha 7"}));
  // What the engine prints of its own accord is no band of the plug-in's:
  // a header printed again, and the rest of a band split between pages.
  report::PrintedBand again = Printed(9, 1, std::vector<std::string>(12));
  again.continuation = true;
  sink.Band(again);
  report::PrintedBand rest = Printed(10, 1, std::vector<std::string>(12));
  rest.piece = 1;
  sink.Band(rest);
  // Only the page's end writes a line; BeginDocument and BeginPage above add nothing to the
  // expected text.
  sink.EndPage(1, 1);
  sink.Progress(1, 20);
  sink.EndDocument(report::RunEnd::Completed, "");
  EXPECT_EQ(out.str(),
            "{\"band\": 8, \"page\": 1, \"values\": {\"C1\": \"a\", \"C2\": \"\", \"C3\": \"\", \"C4\": \"\", "
            "\"C5\": \"\", \"C6\": \"\", \"C7\": \"\", \"C8\": \"\", \"C9\": \"i\", \"RDataInicial\": \"01/01/2020\", "
            "\"RDataFinal\": \"\", \"RMatricula\": \"Ficha 7\"}}\n"
            "{\"pageEnd\": 1}\n"
            "{\"progress\": [1, 20]}\n"
            "{\"end\": \"completed\"}\n");
}

TEST(JsonLinesSink, WritesTheOutputNamesTheBandsBring) {
  const std::vector<std::string> other = {"Total", "Nome"};
  std::ostringstream out;
  JsonLinesSink sink(out);
  sink.Band(Printed(3, 1, {"1,00", "Ana"}, &other));
  // One value for two names: Nome is still written, as an empty string, so a line keeps the same
  // keys when values run short.
  sink.Band(Printed(4, 1, {"2,00"}, &other));
  sink.Band(Printed(5, 2, {}, nullptr));
  EXPECT_EQ(out.str(),
            "{\"band\": 3, \"page\": 1, \"values\": {\"Total\": \"1,00\", \"Nome\": \"Ana\"}}\n"
            "{\"band\": 4, \"page\": 1, \"values\": {\"Total\": \"2,00\", \"Nome\": \"\"}}\n"
            "{\"band\": 5, \"page\": 2, \"values\": {}}\n");
}

TEST(JsonLinesSink, EndsWithHowTheRunEnded) {
  struct Case {
    report::RunEnd end;
    std::string message;
    std::string line;
  };
  const Case cases[] = {
      {report::RunEnd::Completed, "", "{\"end\": \"completed\"}\n"},
      {report::RunEnd::Cancelled, "", "{\"end\": \"cancelled\"}\n"},
      {report::RunEnd::Error, "Parâmetro 'x' não existe no relatório.",
       "{\"end\": \"error\", \"message\": \"Parâmetro 'x' não existe no relatório.\"}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::ostringstream out;
    JsonLinesSink sink(out);
    sink.EndDocument(c.end, c.message);
    EXPECT_EQ(out.str(), c.line);
  }
}

TEST(JsonLinesSink, EscapesTextSoEveryLineIsValidJson) {
  struct Case {
    std::string text;
    std::string written;
  };
  // Each byte that fits no valid UTF-8 sequence here becomes one U+FFFD (EF BF BD), so the three
  // surrogate bytes give three. The explicit lengths matter for the NUL case: without one, the
  // string would end at the NUL and be empty.
  const Case cases[] = {
      {"Férias \"coletivas\"", "Férias \\\"coletivas\\\""},
      {"C:\\dados", "C:\\\\dados"},
      {"linha\nnova\tcol\r", "linha\\nnova\\tcol\\r"},
      {std::string("a\x01z", 3), "a\\u0001z"},
      {std::string("\0", 1), "\\u0000"},
      {"\xE9t\xE9", "\xEF\xBF\xBDt\xEF\xBF\xBD"},          // Latin-1 bytes from a badly encoded column
      {"\xC3", "\xEF\xBF\xBD"},                             // a sequence cut short
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is not UTF-8
      {"\xF0\x9F\x99\x82 ok", "\xF0\x9F\x99\x82 ok"},       // four-byte characters pass
      {"Nome: שלום (مدرسة)", "Nome: שלום (مدرسة)"},       // right-to-left text as stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.written);
    // AppendJsonString adds no surrounding quotes, so they are put on here to make a complete JSON
    // value for an independent parser.
    EXPECT_TRUE(nlohmann::json::parse("\"" + out + "\"").is_string());
  }
}

TEST(JsonLinesSink, ABandLineDoesNotDependOnTheBandsBefore) {
  // Values kept, changed, changed back, escaped, dropped by a shorter band:
  // each line is the one a sink that printed nothing before writes.
  const std::vector<std::vector<std::string>> bands = {
      {"Admissão", "a\"b", "", "x"},
      {"Admissão", "a\"b", "", "x"},
      {"Admissão", "c\n", "", "\xC3"},
      {"Admissão", "a\"b", "y"},
      {"Admissão"},
      {"Admissão", "a\"b", "", "x"},
  };
  std::ostringstream together;
  JsonLinesSink sink(together);
  std::string apart;
  for (const auto& values : bands) {
    sink.Band(Printed(16, 1, values));
    std::ostringstream alone;
    JsonLinesSink fresh(alone);
    fresh.Band(Printed(16, 1, values));
    apart += alone.str();
  }
  EXPECT_EQ(together.str(), apart);
}

TEST(JsonLinesSink, ReportsAStreamThatFailedWhenTheDocumentEnds) {
  std::ostringstream out;
  JsonLinesSink sink(out);
  sink.Band(Printed(8, 1, std::vector<std::string>(12)));
  // Set by hand after the band was written; a string stream does not throw by default, so the
  // exception has to come from the sink checking the stream's state.
  out.setstate(std::ios::badbit);
  EXPECT_THROW(sink.EndDocument(report::RunEnd::Completed, ""), Exception);
}

}  // namespace
}  // namespace nrw::render
