// Report definitions (reports/*.json): the parameters with their kinds and
// defaults, the main query and the layout. The format is documented in
// reports/README.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/report/layout.h"
#include "host/report/report_params.h"

namespace nrw::report {

// One value a parameter offers by name (a section, a guide type), for a
// front end that shows them as choices.
struct ParamChoice {
  std::string value;
  std::string label;
};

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
  std::vector<ParamChoice> choices;  // "choices": [{"value", "label"}], or none
};

// The main query's columns the selection filter is written over: the
// company's and the contract's codes, as the stored text names them
// ("FC.CodigoEmpresa").
struct MainQueryKeys {
  std::string company;
  std::string contract;
};

// What keeps `value` from being one of `param`'s, in the user's words, or ""
// when it may be one. A date that is not blank must be a date in the short
// date form ("'VALUE' não é uma data dd/mm/aaaa válida"); an integer with a
// max may not be a whole number above it ("'VALUE' é maior que o máximo de
// MAX"), while text that is no whole number is left to the report's own
// default. The definition's default and every value given to the parameter
// are held to the same bounds.
std::string ValueProblem(const ParamDef& param, const std::string& value);

struct ReportDefinition {
  std::string title;
  // The document's keywords, for formats whose files carry them.
  std::string keywords;
  std::vector<ParamDef> params;
  // The stored query of query 0; its one "%s" takes the selection filter.
  std::string mainQuery;
  MainQueryKeys mainQueryKeys;  // required with a main query
  Layout layout;
};

// No definition comes near this size; a larger file (or one that never ends,
// as /dev/zero) is refused before it fills the memory.
inline constexpr std::size_t kLargestDefinitionBytes = std::size_t{16} << 20;

// Raises Exception "SOURCE: WHERE: WHAT." naming the file, the place in it
// ("bands[2].cells[0].kind") and what is wrong (a band without a number, a
// cell of an unknown kind, a key given twice in one object, a cell past the
// right margin, a default its parameter's bounds refuse, ...), or "SOURCE:
// não é JSON válido (linha L, coluna C)." for text that is not JSON.
// LoadReportDefinition raises "Não foi possível ler a definição de relatório
// 'PATH'." for a file it cannot open, "'PATH' é uma pasta, não uma definição
// de relatório." for a folder and "PATH: a definição passa de 16 MB." past
// kLargestDefinitionBytes, and names the file as the source.
ReportDefinition LoadReportDefinition(const std::string& path);
ReportDefinition ParseReportDefinition(const std::string& json, const std::string& source);

}  // namespace nrw::report
