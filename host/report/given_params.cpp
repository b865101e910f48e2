/*
 * Matches each given name against the declared parameters and sorts the outcome into values, notes
 * and problems. ReadGivenParams goes through the pairs once: a declared name has its value
 * checked, an undeclared one is passed on with a note that may suggest a close name.
 * CheckGivenParams runs the same pass and turns the first problem into an exception.
 */
#include "host/report/given_params.h"

#include <algorithm>
#include <string_view>

#include "host/data/interval_list.h"
#include "host/sysutils/sysutils.h"

namespace nrw::report {

namespace {

// The largest distance at which a declared name is offered as the one meant.
constexpr size_t kNearNames = 2;

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Edits (a letter added, dropped, changed, or two neighbours swapped)
// between the names, without regard to case.
size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b; against an
  // empty name every letter counts as one edit.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two swapped neighbours cost one edit, not two changes: DATA and DTAA are 1 apart.
      if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) && Folded(a[i - 2]) == Folded(b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

const ParamDef* Declared(const ReportDefinition& def, const std::string& name) {
  for (const ParamDef& param : def.params)
    if (SameText(param.name, name)) return &param;
  return nullptr;
}

std::string UndeclaredNote(const ReportDefinition& def, const std::string& name) {
  std::string note = "parâmetro '" + name + "' não é declarado na definição; acrescentado";
  const ParamDef* nearest = nullptr;
  // One past the limit, so a distance of 3 never passes the test below; on a tie the first
  // declared name stays.
  size_t best = kNearNames + 1;
  for (const ParamDef& param : def.params) {
    const size_t distance = EditDistance(name, param.name);
    if (distance < best) {
      best = distance;
      nearest = &param;
    }
  }
  if (nearest != nullptr) note += " (seria '" + nearest->name + "'?)";
  return note;
}

// The value as the report takes it, or the problem with it.
std::string Checked(const ParamDef& param, const std::string& value, std::vector<ParamProblem>& problems) {
  // A refused value falls through and is returned as given; only an accepted list can become empty
  // here.
  if (const std::string problem = ValueProblem(param, value); !problem.empty())
    problems.push_back({param.name, param.name + ": " + problem});
  else if (param.list && nrw::data::OnlySeparators(value))
    return "";
  return value;
}

}  // namespace

GivenParams ReadGivenParams(const ReportDefinition& def, const GivenValues& given) {
  GivenParams checked;
  std::vector<std::string> named;
  for (const auto& entry : given) {
    const std::string& name = entry.first;
    const std::string& value = entry.second;
    if (const ParamDef* param = Declared(def, name)) {
      checked.values.emplace_back(name, Checked(*param, value, checked.problems));
      continue;
    }
    checked.values.emplace_back(name, value);
    // Each value is kept, but a name given as Mes and then MES gets one note.
    if (std::none_of(named.begin(), named.end(), [&name](const std::string& n) { return SameText(n, name); })) {
      named.push_back(name);
      checked.undeclared.push_back(UndeclaredNote(def, name));
    }
  }
  return checked;
}

GivenParams CheckGivenParams(const ReportDefinition& def, const GivenValues& given) {
  GivenParams checked = ReadGivenParams(def, given);
  if (!checked.problems.empty()) throw Exception(checked.problems.front().message);
  return checked;
}

}  // namespace nrw::report
