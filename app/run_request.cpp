#include "app/run_request.h"

#include <algorithm>
#include <optional>

#include "host/data/Nutildb.h"
#include "host/data/interval_list.h"
#include "host/sysutils/sysutils.h"

namespace ctps::cli {

namespace {

// The parameter the main query's selection reads the calculation group from.
constexpr const char* kGroupParam = "pCodigoGrupoProc";

bool Named(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&name](const std::string& n) { return SameText(n, name); });
}

// The value the report holds for the parameter `name`: the last given, else
// the definition's default; nothing when the run takes it out or nobody
// declares or gives it.
std::optional<std::string> HeldValue(const RunRequest& request, const nrw::report::GivenValues& values,
                                     const std::string& name) {
  if (Named(request.removed, name)) return std::nullopt;
  for (auto given = values.rbegin(); given != values.rend(); ++given)
    if (SameText(given->first, name)) return given->second;
  for (const nrw::report::ParamDef& param : request.definition.params)
    if (SameText(param.name, name)) return param.defaultValue;
  return std::nullopt;
}

// The problem `read` raises for `text`, as the parameter `name`'s.
template <typename Read>
void Check(const std::string& name, const std::string& text, Read read,
           std::vector<nrw::report::ParamProblem>& problems) {
  try {
    read(text);
  } catch (const Exception& e) {
    problems.push_back({name, e.Message()});
  }
}

}  // namespace

std::optional<std::time_t> ReadSourceDateEpoch(const char* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::time_t seconds = 0;
  bool ok = true;
  for (const char* c = value; ok && *c != '\0'; ++c) {
    ok = *c >= '0' && *c <= '9' && seconds <= (kLastSourceDateEpoch - (*c - '0')) / 10;
    if (ok) seconds = seconds * 10 + (*c - '0');
  }
  if (!ok)
    throw Exception(std::string("SOURCE_DATE_EPOCH='") + value +
                    "' não é uma data de criação: espera-se um número inteiro de segundos desde 01/01/1970 UTC, "
                    "só algarismos, de 0 a " + std::to_string(kLastSourceDateEpoch) + " (31/12/9999).");
  return seconds;
}

nrw::report::GivenParams CheckRequest(const RunRequest& request) {
  nrw::report::GivenParams checked = nrw::report::ReadGivenParams(request.definition, request.params);
  for (const nrw::report::ParamDef& param : request.definition.params) {
    if (!param.list) continue;
    if (const auto value = HeldValue(request, checked.values, param.name))
      Check(param.name, Trim(*value), [](const std::string& text) { nrw::data::ParseIntervalList(text); },
            checked.problems);
  }
  // Absent, the group reads as none.
  Check(kGroupParam, HeldValue(request, checked.values, kGroupParam).value_or(""),
        [](const std::string& text) { Nutildb::GrupoCalculo(text); }, checked.problems);
  return checked;
}

}  // namespace ctps::cli
