// Unit Nutil: small conversions between report values and SQL or display text.
#pragma once

#include <string>

#include "host/dataset/field.h"
#include "host/sysutils/variant.h"

namespace Nutil {

// The value as an SQL literal in the default connection's dialect. For a
// date: SQLite '2020-03-01', PostgreSQL DATE '2020-03-01'. Text is quoted
// with doubled quotes; numbers are written by our own code; null is Null.
// Raises Exception "ValorParaSQL: número inválido." for a float that is not
// finite, as Variant's conversions raise for a value `tipo` cannot take, and
// for a date without a default connection (Nutildb::DefaultConnection).
std::string ValorParaSQL(const Variant& valor, TFieldType tipo);

// Minutes as hours text. The pattern's %hh is the hours (at least two
// digits, may pass 24) and %mm the minutes (two digits). `negativoEntreParenteses`
// writes a negative value as "(hh:mm)" instead of "-hh:mm"; `arredondar`
// rounds a fraction of a minute instead of cutting it. Raises Exception
// "ConverteMinutoEmHoraStr: valor inválido." for a value that is not finite.
std::string ConverteMinutoEmHoraStr(double minutos, bool negativoEntreParenteses,
                                    const std::string& formato, bool arredondar);

}  // namespace Nutil
