// The braced-macro translation of both dialects over any SQL text.
// What must hold: a text is translated or refused with Exception; a text
// without a brace outside quotes and comments comes back unchanged; a
// translated text has no macro left (translating it again changes nothing)
// and keeps its parentheses balanced outside quotes and comments, so no
// argument can swallow the code written around it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "host/data/sql_macros.h"
#include "host/data/sql_text.h"
#include "host/sysutils/sysutils.h"

namespace {

using ctps_fuzz::Check;

struct Shape {
  bool brace = false;  // a '{' outside quotes and comments (a stray '}' opens nothing)
  int depth = 0;       // '(' minus ')' outside quotes and comments
  bool negative = false;
};

Shape ShapeOf(std::string_view sql) {
  Shape s;
  std::size_t i = 0;
  while (i < sql.size()) {
    const std::size_t skipped = nrw::data::SkipQuotedOrComment(sql, i);
    if (skipped != i) {
      i = skipped;
      continue;
    }
    const char c = sql[i++];
    if (c == '{') s.brace = true;
    if (c == '(') ++s.depth;
    if (c == ')' && --s.depth < 0) s.negative = true;
  }
  return s;
}

void Translate(const std::string& sql, std::string (*translate)(std::string_view), const char* dialect) {
  std::string out;
  try {
    out = translate(sql);
  } catch (const Exception& e) {
    Check(e.Message().find("Macro SQL inválida") != std::string::npos, "a refusal quotes the macro", sql,
          std::string(dialect) + ": " + e.Message());
    return;
  }
  const Shape in = ShapeOf(sql);
  const Shape translated = ShapeOf(out);
  if (!in.brace) Check(out == sql, "a text without macros is unchanged", sql, std::string(dialect) + ": " + out);
  Check(!translated.brace, "no macro is left", sql, std::string(dialect) + ": " + out);
  Check(translate(out) == out, "translating again changes nothing", sql, std::string(dialect) + ": " + out);
  if (!in.negative && in.depth == 0)
    Check(!translated.negative && translated.depth == 0, "parentheses stay balanced", sql,
          std::string(dialect) + ": " + out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  Translate(sql, nrw::data::TranslateMacrosSqlite, "sqlite");
  Translate(sql, nrw::data::TranslateMacrosPostgres, "postgresql");
  return 0;
}
