// Braced function macros of the stored queries, written once for every
// database and translated to the dialect of the connection before a text is
// prepared. Macros nest: an argument may hold other macros.
//
//  {EXTRACT(unit, x)}          the unit's part of date x as an integer;
//                              unit DAY, MONTH or YEAR.
//  {TIMESTAMPADD(unit, n, x)}  date x moved by n units; n and x any SQL
//                              expression. DAY, MONTH, YEAR give a date (the
//                              time of day is dropped: the report counts in
//                              days); HOUR, MINUTE, SECOND give a date-time.
//
// SQLite adds months the way its date() does: 31/01 + 1 month runs over into
// March, where PostgreSQL stops at the end of February. The report moves by
// days only.
#pragma once

#include <string>
#include <string_view>

namespace nrw::data {

// Translation for a dialect of Connection::Dialect(). Raises Exception
// "Dialeto SQL desconhecido: 'X'." for a dialect without macros, and "Macro
// SQL inválida 'MACRO': WHY." for an unknown macro, a wrong unit or argument
// count or a brace or parenthesis left open. Text outside braces, and
// braces inside quotes or comments, pass unchanged.
std::string TranslateMacros(std::string_view sql, std::string_view dialect);

// The two dialects, pure text work, raising as TranslateMacros does:
//  SQLite:      CAST(strftime('%d', x) AS INTEGER); date(x, (n) || ' days')
//  PostgreSQL:  CAST(EXTRACT(DAY FROM x) AS INTEGER);
//               CAST((x) + ((n) * INTERVAL '1 day') AS DATE)
std::string TranslateMacrosSqlite(std::string_view sql);
std::string TranslateMacrosPostgres(std::string_view sql);

}  // namespace nrw::data
