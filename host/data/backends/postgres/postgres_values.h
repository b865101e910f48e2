// Values between Variant and PostgreSQL's forms: the type a bound value is
// sent as and its text, a column's text read back as a value of its type,
// and a date written as an SQL literal.
#pragma once

#include <libpq-fe.h>

#include <optional>
#include <string>
#include <vector>

#include "host/sysutils/date_time.h"
#include "host/sysutils/variant.h"

namespace nrw::data::postgres {

// Type OIDs of the server's catalogue (pg_type), fixed since long ago; the
// client headers do not carry them.
inline constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kFloat4 = 700,
                     kFloat8 = 701, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700;

// The type a value is sent as: bigint, double precision, text, boolean,
// date (a date at midnight) or timestamp. A null keeps `previous`, the type
// its parameter had, so a null never forces a new prepare.
Oid TypeOfValue(const Variant& value, Oid previous);

// Whether two values bind as the same value: the same kind, and for a
// float or a date the same bits, from which the text sent is made.
bool SameValue(const Variant& a, const Variant& b);

// The bound values as the server reads them: `texts` receives their texts
// (no text for a null), `values` pointers into `texts` (nullptr for a
// null), as libpq takes them. The pointers stay valid while `texts` is
// left as it is.
void ValueTexts(const std::vector<Variant>& bound, std::vector<std::optional<std::string>>& texts,
                std::vector<const char*>& values);

// A column's text (`length` bytes at `text`, as the server wrote a value of
// type `type`) as a value of that type (PostgresDeclaredType). Text the
// type's reading does not take (a date 'infinity') stays text, which the
// column's conversion then refuses naming the query and the column.
Variant ColumnValue(Oid type, const char* text, int length);

// A date as an SQL literal: DATE '2024-03-01' at midnight, TIMESTAMP
// '2024-03-01 08:30:00' with a time of day.
std::string DateLiteral(TDateTime d);

}  // namespace nrw::data::postgres
