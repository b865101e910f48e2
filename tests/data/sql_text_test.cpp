#include <gtest/gtest.h>

#include "host/data/sql_text.h"

namespace {

using nrw::data::CommandCount;
using nrw::data::RewriteParameters;
using nrw::data::SkipDollarQuoted;

std::string Dollar(int i) { return "$" + std::to_string(i + 1); }

struct ScanCase {
  const char* sql;
  const char* rewritten;
  std::vector<std::string> names;
};

TEST(RewriteParameters, FindsNamesOnlyWhereTheEngineWouldSeeCode) {
  const ScanCase cases[] = {
      {"Select * From T Where A = :A And B = :B", "Select * From T Where A = $1 And B = $2", {"A", "B"}},
      // A repeated name, in any case, is one parameter.
      {"Where A = :Cod Or B = :COD Or C = :x1", "Where A = $1 Or B = $1 Or C = $2", {"Cod", "x1"}},
      {"Where A = ':Texto' And B = :B", "Where A = ':Texto' And B = $1", {"B"}},
      {"Where A = 'it''s :no' And B = :B", "Where A = 'it''s :no' And B = $1", {"B"}},
      {"Select \"Col:Name\" From T Where :P = 1", "Select \"Col:Name\" From T Where $1 = 1", {"P"}},
      {"Select 1 -- :Comentario\nWhere :P = 1", "Select 1 -- :Comentario\nWhere $1 = 1", {"P"}},
      {"Select /* :Bloco */ :P", "Select /* :Bloco */ $1", {"P"}},
      {"Select X::integer, :P::text", "Select X::integer, $1::text", {"P"}},
      {"Select '12:30', :_p", "Select '12:30', $1", {"_p"}},
      // A colon before a digit or a blank is no parameter.
      {"Select a :1, b : c", "Select a :1, b : c", {}},
      {"Select 'não fechado :P", "Select 'não fechado :P", {}},
  };
  for (const ScanCase& c : cases) {
    const nrw::data::ParameterScan scan = RewriteParameters(c.sql, Dollar);
    EXPECT_EQ(scan.text, c.rewritten) << c.sql;
    EXPECT_EQ(scan.names, c.names) << c.sql;
  }
}

struct SkipCase {
  const char* sql;
  std::size_t pos;
  std::size_t end;  // where the skip lands; `pos` when nothing is skipped
};

TEST(SkipDollarQuoted, SkipsATaggedTextToItsOwnClosingTag) {
  const SkipCase cases[] = {
      {"$$a;b$$ x", 0, 7},
      {"Select $f$ it's $$ inside $f$, 1", 7, 29},
      {"$_t1$x$_t1$", 0, 11},
      // The tag must close with the same tag.
      {"$a$ x $b$ y $a$", 0, 15},
      // Not closed: the rest of the text.
      {"$$ sem fim", 0, 10},
      // A parameter, a dollar inside a name, a lone dollar: nothing.
      {"$1", 0, 0},
      {"$1$ x $1$", 0, 0},
      {"a$b", 1, 1},
      {"x $", 2, 2},
      {"$a b$", 0, 0},
      {"abc", 1, 1},
      {"abc", 3, 3},
  };
  for (const SkipCase& c : cases) EXPECT_EQ(SkipDollarQuoted(c.sql, c.pos), c.end) << c.sql << " at " << c.pos;
}

TEST(CommandCount, CountsTheSemicolonsTheServerWouldSee) {
  const std::pair<const char*, int> cases[] = {
      {"Select 1", 1},
      {"Select 1;", 1},
      {"Select 1; ", 1},
      {"Select 1; Select 2", 2},
      {"Select 1;; ;Select 2;", 2},
      // Semicolons inside quoted texts, names, dollar quotes and comments.
      {"Select ';', \"a;b\" From T", 1},
      {"Select $$a;b$$ || $x$;$x$", 1},
      {"Select 1 -- ; Select 2\n", 1},
      {"Select 1 /* ; Select 2 */", 1},
      // A quoted text alone is a command; a comment alone is none.
      {"'x'", 1},
      {"", 0},
      {" \n\t", 0},
      {" -- nada\n ; /* */", 0},
      {";", 0},
  };
  for (const auto& [sql, commands] : cases) EXPECT_EQ(CommandCount(sql), commands) << sql;
}

}  // namespace
