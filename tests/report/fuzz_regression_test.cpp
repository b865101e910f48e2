// Inputs the fuzz targets (fuzz/) found wrong, kept so they stay right.

#include <gmock/gmock.h>

#include "host/report/report_definition.h"
#include "host/sysutils/sysutils.h"

namespace {

// A number beyond the range of a double is valid JSON syntax, but the JSON
// library refuses it with an error of its own kind, which escaped the loader
// without the file's name.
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
