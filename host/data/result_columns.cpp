/*
 * Decides what type a column has and converts values to it. SettleColumnType folds the types of a
 * run's values with Join, starting from the column's present type, so a type only widens;
 * WidenForValue makes the one change a declared column allows. ToColumnValue takes `column.type`
 * as given and does not alter it, so the deciding call has to come first: 2.5 for a declared
 * integer column raises unless WidenForValue has made it ftFloat.
 */
#include "host/data/result_columns.h"

#include <charconv>
#include <cmath>

#include "host/data/query_errors.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data {
namespace {

using Kind = Variant::Kind;

bool IsIsoDate(const std::string& text, bool& hasTime) {
  TDateTime d = 0;
  return TryParseIsoDateTime(text, d, &hasTime);
}

// The type one value asks for on its own.
TFieldType TypeOfValue(const Variant& v) {
  switch (v.kind()) {
    case Kind::Null: return TFieldType::ftUnknown;
    case Kind::Integer: return TFieldType::ftInteger;
    case Kind::Float: return TFieldType::ftFloat;
    case Kind::Boolean: return TFieldType::ftBoolean;
    case Kind::Date: return TimeOf(v.AsDateTime()) == 0 ? TFieldType::ftDate : TFieldType::ftDateTime;
    case Kind::String: {
      bool hasTime = false;
      if (!IsIsoDate(v.Text(), hasTime)) return TFieldType::ftString;
      return hasTime ? TFieldType::ftDateTime : TFieldType::ftDate;
    }
  }
  return TFieldType::ftString;
}

// The narrowest type that holds values of both types.
TFieldType Join(TFieldType a, TFieldType b) {
  using T = TFieldType;
  // Nulls come in as ftUnknown and so leave the other type unchanged.
  if (a == T::ftUnknown) return b;
  if (b == T::ftUnknown || a == b) return a;
  const auto pair = [&](T x, T y) { return (a == x && b == y) || (a == y && b == x); };
  if (pair(T::ftInteger, T::ftFloat)) return T::ftFloat;
  if (pair(T::ftDate, T::ftDateTime)) return T::ftDateTime;
  // Any pair not listed meets in text, integer with boolean included, and text joined with another
  // type stays text.
  return T::ftString;
}

bool HasFraction(const Variant& v) {
  if (v.kind() != Kind::Float) return false;
  // NaN differs from its own trunc, so without the isfinite test it would pass for a fraction and
  // widen an integer column.
  const double x = v.AsFloat();
  return std::isfinite(x) && x != std::trunc(x);
}

// Numbers as SQL writes them ('.' decimal), not as the user's locale does.
std::string NumberText(const Variant& v) {
  if (v.kind() != Kind::Float) return std::to_string(v.AsInteger());
  // to_chars writes the shortest text that reads back as the same double, 24 characters at most,
  // so the buffer holds it: 0.1 gives "0.1", 2.0 gives "2".
  char buffer[32];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, v.AsFloat());
  return std::string(buffer, res.ptr);
}

// Always throws, which lets the cases of ToColumnValue end in it without a return.
[[noreturn]] void Refuse(const Variant& value, const ResultColumn& column, const std::string& queryName,
                         const char* what) {
  throw Exception(QueryError(queryName, "o valor '" + value.AsString() + "' da coluna '" + column.name + "' não é " +
                                         what + "."));
}

}  // namespace

bool TypedByAllValues(const ResultColumn& column) {
  // Text is where every join ends, so a text column needs no look at its
  // values (which would parse each one as a date).
  return column.declared == TFieldType::ftUnknown && column.type != TFieldType::ftString;
}

bool SettleColumnType(ResultColumn& column, const std::vector<Variant>& values) {
  TFieldType type = column.type;
  for (const Variant& value : values) {
    // Starting from ftUnknown, the values null, 3, 2.5 give ftUnknown, ftInteger, ftFloat in turn.
    type = Join(type, TypeOfValue(value));
    if (type == TFieldType::ftString) break;
  }
  if (type == column.type) return false;
  column.type = type;
  return true;
}

bool WidenForValue(ResultColumn& column, const Variant& value) {
  // Expression columns are left to SettleColumnType. A 2.0 has no fraction, so the column stays
  // integer and ToColumnValue stores 2.
  if (column.declared == TFieldType::ftUnknown || column.type != TFieldType::ftInteger || !HasFraction(value))
    return false;
  column.type = TFieldType::ftFloat;
  return true;
}

Variant ToColumnValue(Variant value, const ResultColumn& column, const std::string& queryName) {
  if (value.IsNull()) return value;
  switch (column.type) {
    case TFieldType::ftUnknown:
      return value;
    case TFieldType::ftString:
      if (value.kind() == Kind::String) return value;
      if (value.kind() == Kind::Integer || value.kind() == Kind::Float) return Variant(NumberText(value));
      return Variant(value.AsString());
    case TFieldType::ftInteger:
    case TFieldType::ftBoolean: {
      if (value.kind() == Kind::Integer || value.kind() == Kind::Boolean) {
        return column.type == TFieldType::ftBoolean ? Variant(value.AsInteger() != 0) : value;
      }
      // 3.0 becomes 3. A float with a fraction, an infinity or NaN fails both this test and the
      // text test below and is refused.
      if (value.kind() == Kind::Float && !HasFraction(value) && std::isfinite(value.AsFloat()))
        return Variant(value.AsInteger());
      int64_t n = 0;
      if (value.kind() == Kind::String && TryStrToInt64(Trim(value.Text()), n)) return Variant(n);
      Refuse(value, column, queryName, "um número inteiro");
    }
    case TFieldType::ftFloat: {
      if (value.kind() == Kind::Integer || value.kind() == Kind::Float) return Variant(value.AsFloat());
      if (value.kind() == Kind::String) {
        double x = 0;
        if (TryStrToFloat(value.Text(), x)) return Variant(x);
      }
      Refuse(value, column, queryName, "um número");
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
      // For text, the parse inside the condition below is what sets `d`.
      TDateTime d = 0;
      if (value.kind() == Kind::Date) {
        d = value.AsDateTime();
      } else if (value.kind() != Kind::String || !TryParseIsoDateTime(value.Text(), d)) {
        Refuse(value, column, queryName, "uma data");
      }
      // A date column holds days only, as a DATE of PostgreSQL does.
      return Variant::FromDate(column.type == TFieldType::ftDate ? DateOf(d) : d);
    }
  }
  // Reached only for a type without a case above, whose value passes unchanged.
  return value;
}

}  // namespace nrw::data
