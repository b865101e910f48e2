// FilterInterval over any interval text a user could type. The first byte
// picks the options; the rest is the list.
// What must hold: text outside the grammar is refused with Exception, and an
// accepted list yields SQL made only of the given column names, numbers,
// blanks, "(),=" and the words In, Or, And, Between and Not, naming only
// numbers the user wrote (all of them in a list of at most 64 entries; a
// longer one is written compactly, joined runs naming only their ends):
// nothing typed ever reaches the SQL as text. No chain of Or inside one pair
// of parentheses is longer than 64 terms.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/data/Nutilinclusao.h"
#include "host/sysutils/sysutils.h"

namespace {

using ctps_fuzz::Check;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || IsDigit(c) || c == '.'; }

bool InGrammarAlphabet(char c) {
  return IsDigit(c) || c == ';' || c == ',' || c == '-' || static_cast<unsigned char>(c) <= 32;
}

// Every run of digits as a number; false when one does not fit in int64.
bool NumbersOf(const std::string& text, std::set<int64_t>& numbers) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsDigit(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    int64_t value = 0;
    if (std::from_chars(text.data() + start, text.data() + i, value).ec != std::errc()) return false;
    numbers.insert(value);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned options = data[0];
  const std::string intervalo(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int agrupamento = (options & 1) != 0 ? 3 : 0;
  const bool comConjuncao = (options & 2) != 0;
  std::vector<std::string> campos = {"fc.CodigoEmpresa"};
  if ((options & 4) != 0) campos.push_back("CodigoGrupo2");
  const std::vector<int> tipos = {(options & 8) != 0 ? 2 : 1};

  std::set<int64_t> typed;
  bool grammarOnly = NumbersOf(intervalo, typed);
  for (const char c : intervalo) grammarOnly = grammarOnly && InGrammarAlphabet(c);
  // Numbers as typed, repeats included: no more entries than that, so at
  // most 64 keeps the list's own form.
  std::size_t numbersTyped = 0;
  for (std::size_t at = 0; at < intervalo.size(); ++at)
    numbersTyped += IsDigit(intervalo[at]) && (at == 0 || !IsDigit(intervalo[at - 1])) ? 1 : 0;

  std::string sql;
  try {
    sql = Nutilinclusao::FilterInterval(campos, intervalo, tipos, comConjuncao, agrupamento);
  } catch (const Exception& e) {
    // Refusing is right for text outside the grammar, and allowed for a
    // misplaced dash or separator; the message quotes the list.
    Check(e.Message().find("Intervalo inválido") != std::string::npos, "refusal names the list", intervalo,
          e.Message());
    return 0;
  }
  Check(grammarOnly, "text outside the grammar is refused", intervalo, sql);
  Check(sql.empty() == typed.empty(), "an empty list and only an empty list gives no condition", intervalo, sql);
  if (sql.empty()) return 0;
  Check(!comConjuncao || sql.rfind(" And ", 0) == 0, "the conjunction opens the condition", intervalo, sql);

  static const std::set<std::string> kWords = {"In", "Or", "And", "Between", "Not"};
  std::set<int64_t> written;
  int depth = 0;
  std::vector<int> orChains = {1};  // terms joined by Or at each open parenthesis
  std::size_t i = 0;
  while (i < sql.size()) {
    const char c = sql[i];
    if (IsIdentifierStart(c)) {
      const std::size_t start = i;
      while (i < sql.size() && IsIdentifierPart(sql[i])) ++i;
      const std::string word = sql.substr(start, i - start);
      bool known = kWords.count(word) != 0;
      for (const auto& campo : campos) known = known || word == campo;
      Check(known, "only column names and keywords", intervalo, sql + "\nword: " + word);
      if (word == "Or") Check(++orChains.back() <= 64, "no chain of Or longer than 64", intervalo, sql);
      continue;
    }
    if (IsDigit(c)) {
      const std::size_t start = i;
      while (i < sql.size() && IsDigit(sql[i])) ++i;
      int64_t value = 0;
      Check(std::from_chars(sql.data() + start, sql.data() + i, value).ec == std::errc(), "numbers fit", intervalo,
            sql);
      written.insert(value);
      continue;
    }
    Check(c == ' ' || c == '(' || c == ')' || c == ',' || c == '=', "only blanks, parentheses, commas and '='",
          intervalo, sql);
    if (c == '(') ++depth, orChains.push_back(1);
    if (c == ')') --depth, orChains.pop_back();
    Check(depth >= 0, "parentheses balance", intervalo, sql);
    ++i;
  }
  Check(depth == 0, "parentheses balance", intervalo, sql);
  Check(std::includes(typed.begin(), typed.end(), written.begin(), written.end()),
        "the condition names only numbers typed", intervalo, sql);
  Check(numbersTyped > 64 || written == typed, "a short list names every number typed", intervalo, sql);
  return 0;
}
