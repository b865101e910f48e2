// Variant: a value of one of the few kinds that parameters, fields and SQL
// values carry.
#pragma once

#include <cstdint>
#include <string>

#include "host/sysutils/date_time.h"

class Variant {
 public:
  enum class Kind { Null, Integer, Float, String, Date, Boolean };

  Variant() = default;  // null
  Variant(int v) : kind_(Kind::Integer), int_(v) {}
  Variant(int64_t v) : kind_(Kind::Integer), int_(v) {}
  Variant(double v) : kind_(Kind::Float), float_(v) {}
  Variant(bool v) : kind_(Kind::Boolean), int_(v ? 1 : 0) {}
  Variant(std::string v) : kind_(Kind::String), text_(std::move(v)) {}
  Variant(const char* v) : kind_(Kind::String), text_(v) {}
  static Variant FromDate(TDateTime d) {
    Variant v;
    v.kind_ = Kind::Date;
    v.float_ = d;
    return v;
  }

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }

  // Conversions follow the platform: null reads as 0 / "" / the zero date;
  // text that is not a number raises Exception when read as a number.
  int64_t AsInteger() const;
  double AsFloat() const;
  std::string AsString() const;  // dates in the short date form
  TDateTime AsDateTime() const;  // text parsed in the short date form or ISO
  bool AsBoolean() const;

  bool operator==(const Variant& other) const;

 private:
  Kind kind_ = Kind::Null;
  int64_t int_ = 0;
  double float_ = 0.0;
  std::string text_;
};
