#include <gtest/gtest.h>

#include "host/data/sql_text.h"

namespace {

using nrw::data::RewriteParameters;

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

}  // namespace
