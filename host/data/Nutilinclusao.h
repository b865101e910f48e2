// Unit Nutilinclusao: FilterInterval, the builder of SQL conditions from the
// interval lists that users type in report parameters.
#pragma once

#include <string>
#include <vector>

namespace Nutilinclusao {

// Builds an SQL condition over `campos` from an interval list. The text
// holds only the given column names and numbers written by our own code, so
// a report parameter never changes what SQL does.
//  campos          column names written by our own code, never by a user
//                  (letters, digits, '_' and '.'; anything else raises).
//                  With several columns the list applies to each of them
//                  and the conditions are joined by And.
//  intervalo       numbers and ranges separated by ";" or ",", blanks allowed
//                  around them ("1;3-5; 8"); empty entries are skipped. A
//                  range whose start lies after its end selects nothing
//                  ("1-0", what an empty selection is written as). An empty
//                  or blank list gives "". Any other character (letters,
//                  quotes, parentheses, signs) or a number beyond int64
//                  raises Exception "Intervalo inválido: 'TEXT'".
//  tiposInclusao   one entry per column: 1 includes the listed values, 2
//                  excludes them ("Not (...)"); a missing entry counts as 1.
//  comConjuncao    true: the condition opens with " And " so it can stand
//                  behind another condition.
//  agrupamento     how entries are written, the whole always in parentheses:
//                  0  one comparison per entry, single values before
//                     ranges, joined by Or:
//                     "(C = 1 Or C = 8 Or C Between 3 And 5)"
//                  3  the single values gathered into one In list, then the
//                     ranges: "(C In (1,8) Or C Between 3 And 5)"
//                  Other values raise.
//                  A list of more than 64 entries is written compactly
//                  whatever the agrupamento, so that every database takes
//                  it however long it is: adjacent and overlapping entries
//                  joined, the lone numbers in ascending In lists of at most
//                  500, then each longer run as one Between, no more than 64
//                  terms joined by Or at one level of parentheses:
//                  "((C In (2,4,...) Or ...) Or (... Or C Between 9 And 12))".
// The calling code's own slips raise Exception "FilterInterval: ..." (a bad
// column name, no column, an inclusion type or agrupamento not listed
// above); they are checked only for a list that selects something, since an
// empty list gives "" before anything else is read.
std::string FilterInterval(const std::vector<std::string>& campos, const std::string& intervalo,
                           const std::vector<int>& tiposInclusao, bool comConjuncao, int agrupamento);

}  // namespace Nutilinclusao
