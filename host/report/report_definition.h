// Report definitions (reports/*.json): the parameters with their kinds and
// defaults, the main query and the layout. The format is documented in
// reports/README.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/report/layout.h"
#include "host/report/report_params.h"

namespace nrw::report {

struct ParamDef {
  std::string name;
  TnpqParamKind kind = TnpqParamKind::Text;
  // A text parameter that holds an interval list ("1;3-5"), kind "list" in
  // the file.
  bool list = false;
  std::string defaultValue;
  // The default is the date of the day the report is built (the run's
  // emission date), not a fixed text.
  bool defaultToday = false;
  // The largest value an integer parameter may be given, when it has one.
  std::optional<int64_t> max;
  std::string caption;
};

// The main query's columns the selection filter is written over: the
// company's and the contract's codes, as the stored text names them
// ("FC.CodigoEmpresa").
struct MainQueryKeys {
  std::string company;
  std::string contract;
};

struct ReportDefinition {
  std::string title;
  std::vector<ParamDef> params;
  // The stored query of query 0; its one "%s" takes the selection filter.
  std::string mainQuery;
  MainQueryKeys mainQueryKeys;  // required with a main query
  Layout layout;
};

// Raises Exception "SOURCE: WHERE: WHAT." naming the file, the place in it
// ("bands[2].cells[0].kind") and what is wrong (a band without a number, a
// cell of an unknown kind, ...), or "SOURCE: não é JSON válido (linha L,
// coluna C)." for text that is not JSON. LoadReportDefinition raises "Não
// foi possível ler a definição de relatório 'PATH'." for a file it cannot
// open, and names the file as the source.
ReportDefinition LoadReportDefinition(const std::string& path);
ReportDefinition ParseReportDefinition(const std::string& json, const std::string& source);

}  // namespace nrw::report
