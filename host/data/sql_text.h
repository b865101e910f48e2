// Reading SQL text the way the engine will: quoted texts, quoted names and
// comments are skipped, so a `:Name`, a brace or a semicolon inside them is
// never taken for a parameter, a macro or the end of a command.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nrw::data {

// When `pos` starts a quoted text ('...', with '' inside), a quoted name
// ("..."), a line comment (--) or a block comment (/* */), the position just
// after it (the end of `sql` when it is not closed); otherwise `pos` itself.
std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos);

// When `pos` starts a PostgreSQL dollar-quoted text ($$...$$, $tag$...$tag$,
// the tag made of letters, digits and '_' and not starting with a digit),
// the position just after it (the end of `sql` when it is not closed);
// otherwise `pos` itself, as for a parameter ($1).
std::size_t SkipDollarQuoted(std::string_view sql, std::size_t pos);

// How many commands a text holds, by the semicolons outside quoted texts
// (dollar quotes included), quoted names and comments: 0 for a text of
// blanks, comments and semicolons only. Lets a backend refuse a text that
// the engine would take as a second command, or prepare as an empty one.
int CommandCount(std::string_view sql);

// The `:Name` parameters of a text: a colon followed by a letter or '_' and
// then letters, digits and '_'. A doubled colon (a PostgreSQL cast, x::int)
// is no parameter. Names match without regard to case; the first spelling is
// kept.
struct ParameterScan {
  std::vector<std::string> names;  // distinct, in order of first appearance
  std::string text;                // every :Name replaced by its placeholder
};

// `placeholder(i)` writes the backend's marker for the parameter of index i
// (SQLite "?1", PostgreSQL "$1"); every occurrence of a name gets the same one.
// Pure text work: never fails.
ParameterScan RewriteParameters(std::string_view sql,
                                const std::function<std::string(int)>& placeholder);

}  // namespace nrw::data
