/*
 * Rewrites braced macros in an SQL text as expressions of one database dialect, in a single pass
 * that recurses into arguments. Run copies plain text, quotes and comments unchanged and hands
 * each open brace to Macro, which reads the name, splits the arguments and checks their count and
 * unit. Each SQL argument is translated by a Translator of its own before the dialect's function
 * builds the result around it. A dialect is a pair of function pointers, so another one needs two
 * functions, a constant and a branch in TranslateMacros.
 */
#include "host/data/sql_macros.h"

#include <cctype>
#include <vector>

#include "host/data/sql_text.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data {
namespace {

enum class Unit { Day, Month, Year, Hour, Minute, Second };

struct UnitName {
  const char* name;
  Unit unit;
  bool isDatePart;  // may be extracted and moves a date as a date
};

// The units ParseUnit accepts, compared in upper case. A unit added here also needs an entry in
// kModifiers and a case in PostgresUnit.
constexpr UnitName kUnits[] = {
    {"DAY", Unit::Day, true},      {"MONTH", Unit::Month, true},
    {"YEAR", Unit::Year, true},    {"HOUR", Unit::Hour, false},
    {"MINUTE", Unit::Minute, false}, {"SECOND", Unit::Second, false},
};

// What each dialect writes; the arguments arrive already translated.
struct Dialect {
  std::string (*extract)(Unit unit, const std::string& x);
  std::string (*timestampAdd)(Unit unit, const std::string& n, const std::string& x);
};

std::string SqliteExtract(Unit unit, const std::string& x) {
  // Everything but Day and Month falls to the year format; Macro lets only units marked isDatePart
  // get here, so that can only be Year.
  const char* format = unit == Unit::Day ? "%d" : unit == Unit::Month ? "%m" : "%Y";
  // strftime gives text such as "05"; the cast turns it into the number 5.
  return std::string("CAST(strftime('") + format + "', " + x + ") AS INTEGER)";
}

std::string SqliteTimestampAdd(Unit unit, const std::string& n, const std::string& x) {
  struct Modifier {
    Unit unit;
    const char* function;
    const char* suffix;
  };
  static constexpr Modifier kModifiers[] = {
      {Unit::Day, "date", " days"},         {Unit::Month, "date", " months"},
      {Unit::Year, "date", " years"},       {Unit::Hour, "datetime", " hours"},
      {Unit::Minute, "datetime", " minutes"}, {Unit::Second, "datetime", " seconds"},
  };
  for (const Modifier& m : kModifiers) {
    // The parentheses keep n whole, since || binds tighter than + in SQLite: for DAY, "a + 1" and
    // d this gives date(d, (a + 1) || ' days'). Using date() drops the time of day, while
    // datetime() keeps it.
    if (m.unit == unit) return std::string(m.function) + "(" + x + ", (" + n + ") || '" + m.suffix + "')";
  }
  return {};
}

const char* PostgresUnit(Unit unit) {
  switch (unit) {
    case Unit::Day: return "DAY";
    case Unit::Month: return "MONTH";
    case Unit::Year: return "YEAR";
    case Unit::Hour: return "HOUR";
    case Unit::Minute: return "MINUTE";
    case Unit::Second: return "SECOND";
  }
  return "";
}

std::string PostgresExtract(Unit unit, const std::string& x) {
  return std::string("CAST(EXTRACT(") + PostgresUnit(unit) + " FROM " + x + ") AS INTEGER)";
}

std::string PostgresTimestampAdd(Unit unit, const std::string& n, const std::string& x) {
  // Multiplying a one-unit interval lets n be any expression, not just a literal: HOUR, 3 and t
  // give ((t) + ((3) * INTERVAL '1 hour')).
  const std::string sum = "(" + x + ") + ((" + n + ") * INTERVAL '1 " + LowerCase(PostgresUnit(unit)) + "')";
  const bool datePart = unit == Unit::Day || unit == Unit::Month || unit == Unit::Year;
  // PostgreSQL gives a timestamp for a date plus an interval, so day, month and year moves are
  // cast back to a date.
  return datePart ? "CAST(" + sum + " AS DATE)" : "(" + sum + ")";
}

constexpr Dialect kSqlite{SqliteExtract, SqliteTimestampAdd};
constexpr Dialect kPostgres{PostgresExtract, PostgresTimestampAdd};

[[noreturn]] void Fail(std::string_view macro, const std::string& why) {
  throw Exception("Macro SQL inválida '" + std::string(macro) + "': " + why + ".");
}

// Keeps only a view of the text and a reference to the dialect, so both must outlive it.
class Translator {
 public:
  Translator(std::string_view sql, const Dialect& dialect) : sql_(sql), dialect_(dialect) {}

  std::string Run() {
    std::string out;
    out.reserve(sql_.size());
    std::size_t i = 0;
    while (i < sql_.size()) {
      const std::size_t skipped = SkipQuotedOrComment(sql_, i);
      // An unmoved position means no quote or comment starts here. Jumping over those that do
      // keeps a brace inside them from being read as a macro.
      if (skipped != i) {
        out.append(sql_.substr(i, skipped - i));
        i = skipped;
      } else if (sql_[i] == '{') {
        // Macro moves i past the closing brace, so the copy goes on right after the macro.
        out.append(Macro(i));
      } else {
        out.push_back(sql_[i++]);
      }
    }
    return out;
  }

 private:
  // Translates the macro that opens at `pos` and moves `pos` past its brace.
  std::string Macro(std::size_t& pos) {
    const std::size_t open = pos;
    std::size_t i = pos + 1;
    SkipBlanks(i);
    const std::size_t nameStart = i;
    while (i < sql_.size() && (std::isalpha(static_cast<unsigned char>(sql_[i])) || sql_[i] == '_')) ++i;
    // Upper-cased, so a macro's name may be written in any case.
    const std::string name = UpperCase(sql_.substr(nameStart, i - nameStart));
    SkipBlanks(i);
    if (i >= sql_.size() || sql_[i] != '(') Fail(Around(open), "esperava '(' depois do nome");
    std::vector<std::string> args = Arguments(i, open);  // i now past ')'
    SkipBlanks(i);
    if (i >= sql_.size() || sql_[i] != '}') Fail(Around(open), "esperava '}'");
    // From here the macro's full extent is known, so later errors quote all of it; the earlier
    // ones can only quote the text from its opening brace.
    pos = i + 1;
    const std::string_view whole = sql_.substr(open, pos - open);

    if (name == "EXTRACT") {
      if (args.size() != 2) Fail(whole, "EXTRACT leva 2 argumentos");
      const UnitName& unit = ParseUnit(args[0], whole);
      if (!unit.isDatePart) Fail(whole, "EXTRACT aceita DAY, MONTH ou YEAR");
      return dialect_.extract(unit.unit, Translated(args[1]));
    }
    if (name == "TIMESTAMPADD") {
      if (args.size() != 3) Fail(whole, "TIMESTAMPADD leva 3 argumentos");
      const UnitName& unit = ParseUnit(args[0], whole);
      return dialect_.timestampAdd(unit.unit, Translated(args[1]), Translated(args[2]));
    }
    Fail(whole, "macro desconhecida");
  }

  // The arguments between the parenthesis at `i` and its partner, split at
  // commas of depth zero; `i` ends past the closing parenthesis.
  std::vector<std::string> Arguments(std::size_t& i, std::size_t open) {
    std::vector<std::string> args;
    // Counts open parentheses and braces together, so commas inside a nested call or macro do not
    // split: "(DAY, {EXTRACT(DAY, x)}, y)" gives three arguments.
    int depth = 0;
    std::size_t start = i + 1;
    ++i;
    while (i < sql_.size()) {
      const std::size_t skipped = SkipQuotedOrComment(sql_, i);
      if (skipped != i) {
        // A comma or parenthesis inside quotes or a comment is jumped over and neither splits nor
        // closes anything.
        i = skipped;
        continue;
      }
      const char c = sql_[i];
      if (c == '(' || c == '{') {
        ++depth;
      } else if ((c == ')' || c == '}') && depth > 0) {
        --depth;
      } else if (c == ')') {
        // The last argument is added at the closing parenthesis even when blank, so "()" gives one
        // empty argument rather than none.
        args.emplace_back(sql_.substr(start, i - start));
        ++i;
        return args;
      } else if (c == ',' && depth == 0) {
        args.emplace_back(sql_.substr(start, i - start));
        start = i + 1;
      }
      ++i;
    }
    Fail(Around(open), "parêntese sem fechamento");
  }

  const UnitName& ParseUnit(const std::string& text, std::string_view whole) const {
    const std::string unit = UpperCase(Trim(text));
    for (const UnitName& u : kUnits) {
      // The reference points into the constant table, so it stays valid after the return.
      if (unit == u.name) return u;
    }
    Fail(whole, "unidade '" + Trim(text) + "' desconhecida");
  }

  // An argument, itself possibly holding macros, in the target dialect.
  // Trimming takes the line break that ends a line comment at the end of the
  // argument; it is put back, or the comment would swallow what the dialect
  // writes after the argument.
  std::string Translated(const std::string& arg) const {
    // Nested macros are expanded here, because Arguments takes their text unchanged and Run then
    // continues after the outer brace.
    std::string out = Trim(Translator(arg, dialect_).Run());
    if (EndsInLineComment(out)) out += '\n';
    return out;
  }

  static bool EndsInLineComment(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      const std::size_t skipped = SkipQuotedOrComment(text, i);
      if (skipped == i) {
        ++i;
        continue;
      }
      // Only a line comment that runs to the very end counts: "x -- note" gives true, while "'--'"
      // is skipped as a quote and gives false.
      if (skipped >= text.size() && text.substr(i, 2) == "--") return true;
      i = skipped;
    }
    return false;
  }

  void SkipBlanks(std::size_t& i) const {
    while (i < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[i]))) ++i;
  }

  // The start of a broken macro, short enough for a message.
  std::string_view Around(std::size_t open) const { return sql_.substr(open, 60); }

  std::string_view sql_;
  const Dialect& dialect_;
};

}  // namespace

std::string TranslateMacrosSqlite(std::string_view sql) { return Translator(sql, kSqlite).Run(); }

std::string TranslateMacrosPostgres(std::string_view sql) { return Translator(sql, kPostgres).Run(); }

// The dialect name must match exactly, case included; any other raises rather than letting the
// macros through untranslated.
std::string TranslateMacros(std::string_view sql, std::string_view dialect) {
  if (dialect == "sqlite") return TranslateMacrosSqlite(sql);
  if (dialect == "postgresql") return TranslateMacrosPostgres(sql);
  throw Exception("Dialeto SQL desconhecido: '" + std::string(dialect) + "'.");
}

}  // namespace nrw::data
