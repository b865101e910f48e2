#include "host/data/Nutilinclusao.h"

#include "host/data/interval_list.h"
#include "host/sysutils/sysutils.h"

namespace Nutilinclusao {
namespace {

// Column names come from our own code, but a slip there must not open a
// way into the SQL either: plain (qualified) names only.
void CheckColumnName(const std::string& name) {
  bool ok = !name.empty();
  for (const char c : name) {
    ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                c == '.');
  }
  if (!ok) throw Exception("FilterInterval: nome de coluna inválido '" + name + "'.");
}

std::string Condition(const std::string& column, const nrw::data::IntervalList& list, int agrupamento) {
  std::string out;
  const auto add = [&out](const std::string& term) {
    if (!out.empty()) out += " Or ";
    out += term;
  };
  if (agrupamento == 3) {
    std::string values;
    for (const int64_t v : list.values) values += (values.empty() ? "" : ",") + std::to_string(v);
    if (!values.empty()) add(column + " In (" + values + ")");
  } else {
    for (const int64_t v : list.values) add(column + " = " + std::to_string(v));
  }
  for (const auto& [first, last] : list.ranges)
    add(column + " Between " + std::to_string(first) + " And " + std::to_string(last));
  return "(" + out + ")";
}

}  // namespace

std::string FilterInterval(const std::vector<std::string>& campos, const std::string& intervalo,
                           const std::vector<int>& tiposInclusao, bool comConjuncao, int agrupamento) {
  const nrw::data::IntervalList list = nrw::data::ParseIntervalList(intervalo);
  if (list.Empty()) return "";
  if (agrupamento != 0 && agrupamento != 3)
    throw Exception("FilterInterval: agrupamento " + std::to_string(agrupamento) + " não suportado.");
  if (campos.empty()) throw Exception("FilterInterval: nenhuma coluna informada.");

  std::string out;
  for (std::size_t i = 0; i < campos.size(); ++i) {
    CheckColumnName(campos[i]);
    const int tipo = i < tiposInclusao.size() ? tiposInclusao[i] : 1;
    if (tipo != 1 && tipo != 2)
      throw Exception("FilterInterval: tipo de inclusão " + std::to_string(tipo) + " não suportado.");
    const std::string condition = Condition(campos[i], list, agrupamento);
    if (!out.empty()) out += " And ";
    out += tipo == 2 ? "Not " + condition : condition;
  }
  return comConjuncao ? " And " + out : out;
}

}  // namespace Nutilinclusao
