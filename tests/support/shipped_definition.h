// The report definition the program ships, loaded once for the tests that
// read it as it is.
#pragma once

#include <string>

#include "host/report/report_definition.h"

namespace ctps::test {

inline const nrw::report::ReportDefinition& ShippedReportDefinition() {
  static const nrw::report::ReportDefinition def =
      nrw::report::LoadReportDefinition(std::string(CTPS_SOURCE_DIR) + "/reports/atualizacao_ctps.json");
  return def;
}

}  // namespace ctps::test
