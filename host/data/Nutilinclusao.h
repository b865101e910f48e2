// Unit Nutilinclusao: FilterInterval, the builder of SQL conditions from the
// interval lists that users type in report parameters.
#pragma once

#include <string>
#include <vector>

namespace Nutilinclusao {

// Builds an SQL condition over `campos` from an interval list.
//  campos          column names written by our own code, never by a user.
//  intervalo       numbers and ranges separated by ";" or ",", blanks allowed
//                  around them ("1;3-5; 8"). An empty or blank list gives "".
//                  Any other character raises Exception quoting the text: a
//                  report parameter never changes what SQL does.
//  tiposInclusao   one entry per column: 1 includes the listed values, 2
//                  excludes them.
//  comConjuncao    true: the condition opens with " And " so it can stand
//                  behind another condition.
//  agrupamento     how entries are written: 0 one comparison per entry
//                  joined by Or, 3 values gathered into one In (...) list
//                  beside the ranges; either way the whole is in parentheses.
std::string FilterInterval(const std::vector<std::string>& campos, const std::string& intervalo,
                           const std::vector<int>& tiposInclusao, bool comConjuncao, int agrupamento);

}  // namespace Nutilinclusao
