/*
 * Converts a value to what a column type stores and gives two values a three-way order. Both deal
 * with null before looking at kinds: conversion passes it through, comparison puts it first.
 * Comparison never sees the column's type and works from the two kinds alone.
 */
#include "host/dataset/field_value.h"

#include <cstdint>
#include <string>

namespace nrw::dataset {

namespace {

using Kind = Variant::Kind;

bool IsWhole(Kind k) { return k == Kind::Integer || k == Kind::Boolean; }

template <typename T>
int Sign(T a, T b) {
  // Compared rather than subtracted, since a difference of two int64_t values can overflow.
  return a < b ? -1 : (b < a ? 1 : 0);
}

bool IsBlankText(const Variant& v) {
  return v.kind() == Kind::String && Trim(v.Text()).empty();
}

}  // namespace

Variant ToFieldType(const Variant& value, TFieldType type) {
  if (value.IsNull()) return value;
  switch (type) {
    case TFieldType::ftUnknown:
      return value;
    case TFieldType::ftString:
      return value.kind() == Kind::String ? value : Variant(value.AsString());
    case TFieldType::ftInteger:
      if (IsBlankText(value)) return Variant();
      return Variant(value.AsInteger());
    case TFieldType::ftFloat:
      if (IsBlankText(value)) return Variant();
      return Variant(value.AsFloat());
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
      if (IsBlankText(value)) return Variant();
      // Text is parsed as a date, whereas a number is taken through AsFloat as a day count.
      if (value.kind() == Kind::String) return Variant::FromDate(value.AsDateTime());
      return Variant::FromDate(value.AsFloat());
    case TFieldType::ftBoolean:
      if (IsBlankText(value)) return Variant();
      return Variant(value.AsBoolean());
  }
  return value;
}

int CompareValues(const Variant& a, const Variant& b) {
  const bool aNull = a.IsNull();
  const bool bNull = b.IsNull();
  if (aNull || bNull) return aNull == bNull ? 0 : (aNull ? -1 : 1);

  const Kind ka = a.kind();
  const Kind kb = b.kind();
  if (ka == Kind::String || kb == Kind::String) {
    // Mixed text and number only happens on untyped columns; the text order
    // is then the only one both sides share. std::string compares bytes as
    // unsigned, which is the order the platform keeps for text keys.
    const int c = ka == Kind::String && kb == Kind::String ? a.Text().compare(b.Text())
                                                           : a.AsString().compare(b.AsString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Whole numbers stay in int64_t because a double cannot tell 9007199254740992 from
  // 9007199254740993; a float or a date on either side sends both through double.
  if (IsWhole(ka) && IsWhole(kb)) return Sign<int64_t>(a.AsInteger(), b.AsInteger());
  return Sign<double>(a.AsFloat(), b.AsFloat());
}

}  // namespace nrw::dataset
