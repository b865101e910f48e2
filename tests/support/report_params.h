// The parameters of a report run as the tests give them, and the periods
// most of them run over: issued on 31/12/2020, over March 2020 or over the
// whole of 2020.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace ctps::test {

// Parameter name -> value, as typed on the command line.
using Params = std::map<std::string, std::string>;

// A run from `first` to `last` (dd/mm/yyyy), issued on 31/12/2020, printing
// `sections` (pTipoCons); without them, the sections the definition prints
// by default.
inline Params PeriodRun(const std::string& first, const std::string& last,
                        const std::optional<std::string>& sections = std::nullopt) {
  Params params = {{"pDataInicial", first}, {"pDataFinal", last}, {"pDataEmissao", "31/12/2020"}};
  if (sections) params["pTipoCons"] = *sections;
  return params;
}

inline Params MarchOf2020(const std::optional<std::string>& sections = std::nullopt) {
  return PeriodRun("01/03/2020", "31/03/2020", sections);
}

inline Params YearOf2020(const std::optional<std::string>& sections = std::nullopt) {
  return PeriodRun("01/01/2020", "31/12/2020", sections);
}

// `params` with `more` set over them.
inline Params With(Params params, const Params& more) {
  for (const auto& [name, value] : more) params[name] = value;
  return params;
}

}  // namespace ctps::test
