#include "host/data/Nutilinclusao.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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

// Entries up to this many are written one term per entry, as typed. A
// longer list is written compactly, so that its text stays within what
// every database parses: SQLite refuses an expression tree deeper than 1000,
// and a chain of Or is as deep as it is long.
constexpr std::size_t kLongList = 64;
// The most terms joined by Or at one level of parentheses, and the most
// numbers in one In list.
constexpr std::size_t kOrChain = 64;
constexpr std::size_t kInList = 500;

std::string Between(const std::string& column, int64_t first, int64_t last) {
  return column + " Between " + std::to_string(first) + " And " + std::to_string(last);
}

std::string InList(const std::string& column, const std::vector<int64_t>& values) {
  std::string list;
  for (const int64_t v : values) list += (list.empty() ? "" : ",") + std::to_string(v);
  return column + " In (" + list + ")";
}

// One term per entry, in order of appearance, single values first.
std::vector<std::string> TermsAsTyped(const std::string& column, const nrw::data::IntervalList& list,
                                      int agrupamento) {
  std::vector<std::string> terms;
  if (agrupamento == 3) {
    if (!list.values.empty()) terms.push_back(InList(column, list.values));
  } else {
    for (const int64_t v : list.values) terms.push_back(column + " = " + std::to_string(v));
  }
  for (const auto& [first, last] : list.ranges) terms.push_back(Between(column, first, last));
  return terms;
}

// The numbers the list selects as disjoint runs in ascending order, adjacent
// and overlapping entries joined; the lone numbers gathered into In lists
// of at most kInList, each longer run one Between. A list whose ranges all
// hold nothing keeps its first one, still selecting nothing.
std::vector<std::string> CompactTerms(const std::string& column, const nrw::data::IntervalList& list) {
  std::vector<std::pair<int64_t, int64_t>> runs;
  for (const int64_t v : list.values) runs.emplace_back(v, v);
  for (const auto& range : list.ranges)
    if (range.first <= range.second) runs.push_back(range);
  if (runs.empty()) return {Between(column, list.ranges.front().first, list.ranges.front().second)};
  std::sort(runs.begin(), runs.end());
  std::vector<std::pair<int64_t, int64_t>> merged = {runs.front()};
  for (const auto& run : runs) {
    // Numbers are never negative, so run.first - 1 cannot overflow.
    if (run.first - 1 <= merged.back().second)
      merged.back().second = std::max(merged.back().second, run.second);
    else
      merged.push_back(run);
  }
  std::vector<std::string> terms;
  std::vector<int64_t> lone;
  for (const auto& [first, last] : merged) {
    if (first != last) continue;
    lone.push_back(first);
    if (lone.size() == kInList) {
      terms.push_back(InList(column, lone));
      lone.clear();
    }
  }
  if (!lone.empty()) terms.push_back(InList(column, lone));
  for (const auto& [first, last] : merged)
    if (first != last) terms.push_back(Between(column, first, last));
  return terms;
}

// The terms joined by Or, at most kOrChain at one level: a longer chain is
// cut into parenthesised groups, themselves joined the same way.
std::string JoinByOr(const std::vector<std::string>& terms) {
  if (terms.size() <= kOrChain) {
    std::string out;
    for (const std::string& term : terms) out += (out.empty() ? "" : " Or ") + term;
    return out;
  }
  std::vector<std::string> groups;
  for (std::size_t i = 0; i < terms.size(); i += kOrChain) {
    const auto end = terms.begin() + static_cast<std::ptrdiff_t>(std::min(terms.size(), i + kOrChain));
    groups.push_back("(" + JoinByOr({terms.begin() + static_cast<std::ptrdiff_t>(i), end}) + ")");
  }
  return JoinByOr(groups);
}

std::string Condition(const std::string& column, const nrw::data::IntervalList& list, int agrupamento) {
  const bool isLong = list.values.size() + list.ranges.size() > kLongList;
  return "(" + JoinByOr(isLong ? CompactTerms(column, list) : TermsAsTyped(column, list, agrupamento)) + ")";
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
