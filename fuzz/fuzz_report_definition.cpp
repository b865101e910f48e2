// The report-definition loader over any file content: a definition is a file
// beside the program that anyone can edit.
// What must hold: a text is loaded or refused with Exception naming the file
// (no JSON library error, no crash); a loaded definition loads again to the
// same shape.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/report/report_definition.h"
#include "host/sysutils/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string json(reinterpret_cast<const char*>(data), size);
  try {
    const nrw::report::ReportDefinition first = nrw::report::ParseReportDefinition(json, "fuzz.json");
    const nrw::report::ReportDefinition second = nrw::report::ParseReportDefinition(json, "fuzz.json");
    ctps_fuzz::Check(first.title == second.title && first.params.size() == second.params.size() &&
                         first.mainQuery == second.mainQuery,
                     "loading is repeatable", json);
  } catch (const Exception& e) {
    ctps_fuzz::Check(e.Message().rfind("fuzz.json", 0) == 0, "a refusal names the file", json, e.Message());
  }
  return 0;
}
