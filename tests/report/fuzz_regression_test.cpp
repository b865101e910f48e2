// Inputs from the fuzz targets (fuzz/) that reach an edge of these units,
// checked on every test run.

#include <gmock/gmock.h>

#include "host/report/report_definition.h"
#include "host/sysutils/sysutils.h"

namespace {

// A number beyond the range of a double is valid JSON syntax, but the JSON
// library refuses it with an error of its own kind, which the loader names
// with the file like any other.
TEST(ReportDefinitionFuzzRegression, NumberBeyondADoubleIsRefusedNamingTheFile) {
  const char* texts[] = {"8888888006666666633e333", "{\"title\": \"t\", \"page\": {\"widthMm\": 1e400}}",
                         "{\"bands\": [{\"number\": -1e999}]}"};
  for (const char* text : texts) {
    try {
      nrw::report::ParseReportDefinition(text, "relatorio.json");
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Exception& e) {
      EXPECT_THAT(e.Message(), ::testing::StartsWith("relatorio.json: não é JSON válido")) << text;
    }
  }
}

}  // namespace

namespace {

// A length beyond any sheet (1e12 mm) is refused naming the member: loaded,
// it would reach the text sink as a page width beyond an int's range and a
// line of that many characters. The definition target renders what it
// loads, so it catches the like.
TEST(ReportDefinitionFuzzRegression, LengthBeyondAnySheetIsRefusedNamingTheMember) {
  const char* texts[] = {"{\"page\": {\"widthMm\": 1e12}}",
                         "{\"bands\": [{\"number\": 8, \"heightMm\": 6, \"cells\": [{\"kind\": \"text\", \"xMm\": 5001}]}]}"};
  const char* members[] = {"page.widthMm", "bands[0].cells[0].xMm"};
  for (size_t i = 0; i < std::size(texts); ++i) {
    try {
      nrw::report::ParseReportDefinition(texts[i], "relatorio.json");
      ADD_FAILURE() << "accepted: " << texts[i];
    } catch (const Exception& e) {
      EXPECT_THAT(e.Message(), ::testing::HasSubstr(members[i])) << texts[i];
      EXPECT_THAT(e.Message(), ::testing::HasSubstr("maior que 5000")) << texts[i];
    }
  }
}

}  // namespace
