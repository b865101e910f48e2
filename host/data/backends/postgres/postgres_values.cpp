/*
 * Bound Variants leave here as text parameters, and column texts come back as Variants.
 * TypeOfValue picks the OID and ValueTexts the text from the same kind, so their two switches must
 * agree on what the server will parse. ColumnValue goes the other way, by declared type, and falls
 * back to plain text when a parse fails.
 */
#include "host/data/backends/postgres/postgres_values.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "host/data/backends/postgres/postgres_backend.h"
#include "host/data/date_text.h"

namespace nrw::data::postgres {
namespace {

std::string FloatText(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  char buffer[32];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, res.ptr);
}

// The text form of a value, as the server reads its type.
std::optional<std::string> ValueText(const Variant& value) {
  switch (value.kind()) {
    case Variant::Kind::Null: return std::nullopt;
    case Variant::Kind::Integer: return std::to_string(value.AsInteger());
    case Variant::Kind::Float: return FloatText(value.AsFloat());
    case Variant::Kind::String: return value.AsString();
    case Variant::Kind::Boolean: return value.AsBoolean() ? "true" : "false";
    case Variant::Kind::Date: return IsoDateText(value.AsDateTime());
  }
  return std::nullopt;
}

}  // namespace

Oid TypeOfValue(const Variant& value, Oid previous) {
  switch (value.kind()) {
    case Variant::Kind::Null: return previous;
    case Variant::Kind::Integer: return kInt8;
    case Variant::Kind::Float: return kFloat8;
    case Variant::Kind::String: return kText;
    case Variant::Kind::Boolean: return kBool;
    // A parameter bound first to a midnight and then to 08:30 changes type, so a statement kept
    // for the first no longer matches in IdlePool::Take.
    case Variant::Kind::Date: return TimeOf(value.AsDateTime()) == 0 ? kDate : kTimestamp;
  }
  return previous;
}

bool SameValue(const Variant& a, const Variant& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    // Plain == would not do: 0.0 equals -0.0 though their texts differ, and a NaN never equals
    // itself.
    case Variant::Kind::Float: return std::bit_cast<uint64_t>(a.AsFloat()) == std::bit_cast<uint64_t>(b.AsFloat());
    case Variant::Kind::Date:
      return std::bit_cast<uint64_t>(a.AsDateTime()) == std::bit_cast<uint64_t>(b.AsDateTime());
    default: return a == b;
  }
}

void ValueTexts(const std::vector<Variant>& bound, std::vector<std::optional<std::string>>& texts,
                std::vector<const char*>& values) {
  texts.clear();
  values.clear();
  texts.reserve(bound.size());
  for (const Variant& value : bound) texts.push_back(ValueText(value));
  // Pointers are taken only once texts is full, since growth could move the strings and their
  // characters.
  for (const auto& text : texts) values.push_back(text ? text->c_str() : nullptr);
}

Variant ColumnValue(Oid type, const char* text, int length) {
  const std::string_view s(text, static_cast<std::size_t>(length));
  switch (PostgresDeclaredType(type)) {
    case TFieldType::ftBoolean:
      return Variant(s == "t");
    case TFieldType::ftInteger: {
      int64_t n = 0;
      const auto res = std::from_chars(s.data(), s.data() + s.size(), n);
      // The whole text must be used: 12.5 stops at the point and stays text, as does a number
      // beyond int64_t.
      if (res.ec == std::errc() && res.ptr == s.data() + s.size()) return Variant(n);
      break;
    }
    case TFieldType::ftFloat: {
      double x = 0;
      const auto res = std::from_chars(s.data(), s.data() + s.size(), x);
      if (res.ec == std::errc() && res.ptr == s.data() + s.size()) return Variant(x);
      break;
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime: {
      std::string_view stamp = s;
      // With a time zone the server writes the offset of the session's zone
      // ("+00", "-03:30"); the report counts in local dates and times.
      if (type == kTimestampTz && stamp.size() > 19) {
        // Searching from 19 passes the date's hyphens: 2024-03-01 08:30:00.25+00 is cut at index
        // 22, keeping the fraction.
        const std::size_t zone = stamp.find_first_of("+-", 19);
        if (zone != std::string_view::npos) stamp = stamp.substr(0, zone);
      }
      TDateTime d = 0;
      if (TryParseIsoDateTime(stamp, d)) return Variant::FromDate(d);
      break;
    }
    default:
      break;
  }
  return Variant(std::string(s));
}

std::string DateLiteral(TDateTime d) {
  return TimeOf(d) == 0 ? "DATE '" + FormatIsoDate(d) + "'" : "TIMESTAMP '" + FormatIsoDateTime(d) + "'";
}

}  // namespace nrw::data::postgres
