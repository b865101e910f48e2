// The parameter values a user gives a run (--param NAME=VALUE), checked
// against the report definition before anything is opened: a value that its
// declared kind cannot mean is refused, and a name the definition does not
// declare is named, since nobody may read it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/report/report_definition.h"

namespace nrw::report {

using GivenValues = std::vector<std::pair<std::string, std::string>>;

// What is wrong with a value given to a parameter, worded for the user.
struct ParamProblem {
  std::string parameter;  // as the definition declares it
  std::string message;
};

struct GivenParams {
  // The values as the report takes them, in the order given.
  GivenValues values;
  // One note per name the definition does not declare, in the order first
  // given: "parâmetro 'X' não é declarado na definição; acrescentado", and
  // " (seria 'Y'?)" when a declared name lies within two edits of it.
  std::vector<std::string> undeclared;
  // Every value its declared kind cannot mean, in the order given; a value
  // refused keeps its place in `values` as given.
  std::vector<ParamProblem> problems;
};

// Names match the definition's without regard to case. A value given to a
// declared parameter is held to its bounds as the definition's default is
// (ValueProblem): a date that is no date, an integer above its max is the
// problem "NAME: 'VALUE' não é uma data dd/mm/aaaa válida", "NAME: 'VALUE' é
// maior que o máximo de MAX". A blank date keeps the meaning the report gives
// an empty one. A list of separators only (";;;") becomes "", the empty
// list, so every reader takes it as it takes an empty one. Any other value
// passes as given. ReadGivenParams tells every problem;
// CheckGivenParams raises the first.
GivenParams ReadGivenParams(const ReportDefinition& def, const GivenValues& given);
GivenParams CheckGivenParams(const ReportDefinition& def, const GivenValues& given);

}  // namespace nrw::report
