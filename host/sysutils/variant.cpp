// Variant conversions, following the platform's reading of each kind.
#include "host/sysutils/variant.h"

#include <cmath>
#include <limits>

#include "host/sysutils/format_float.h"
#include "host/sysutils/format_settings.h"
#include "host/sysutils/sysutils.h"

namespace {

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. NaN compares false with any bound,
// so the isfinite test is what keeps it from llround.
int64_t RoundToInteger(double v) {
  // 2^63 itself does not fit; anything from there on is out of range.
  if (!std::isfinite(v) || std::fabs(v) >= 9223372036854775808.0)
    throw Exception("Valor fora da faixa de um inteiro: " + FloatToStr(v));
  return static_cast<int64_t>(std::llround(v));
}

// Text as a float: the locale's decimal separator, or a '.' as SQL writes
// it; blanks around the number are accepted.
bool TryTextToFloat(const std::string& text, double& out) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  if (FormatSettings.DecimalSeparator != '.') {
    const std::size_t sep = s.find(FormatSettings.DecimalSeparator);
    if (sep != std::string::npos) {
      if (s.find('.') != std::string::npos) return false;
      s[sep] = '.';
    }
  }
  return TryStrToFloat(s, out);
}

}  // namespace

int64_t Variant::AsInteger() const {
  switch (kind_) {
    case Kind::Null:
      return 0;
    case Kind::Integer:
    case Kind::Boolean:
      return int_;
    case Kind::Float:
    case Kind::Date:
      // A date rounds like a float: 10.75 gives 11, not 10.
      return RoundToInteger(float_);
    case Kind::String:
      // StrToInt64 skips leading blanks only, so trailing ones are cut first. The text "2.5"
      // raises here, while the float 2.5 gives 3.
      return StrToInt64(Trim(text_));
  }
  return 0;
}

double Variant::AsFloat() const {
  switch (kind_) {
    case Kind::Null:
      return 0;
    case Kind::Integer:
    case Kind::Boolean:
      return static_cast<double>(int_);
    case Kind::Float:
    case Kind::Date:
      return float_;
    case Kind::String: {
      double v = 0;
      if (!TryTextToFloat(text_, v)) throw Exception("'" + text_ + "' não é um valor numérico válido");
      return v;
    }
  }
  return 0;
}

std::string Variant::AsString() const {
  switch (kind_) {
    case Kind::Null:
      return "";
    case Kind::Integer:
      return std::to_string(int_);
    case Kind::Boolean:
      return int_ ? "True" : "False";
    case Kind::Float:
      return FloatToStr(float_);
    case Kind::Date:
      return DateTimeToStr(float_);
    case Kind::String:
      return text_;
  }
  return "";
}

TDateTime Variant::AsDateTime() const {
  switch (kind_) {
    case Kind::Null:
      return ZeroDate;
    case Kind::Integer:
    case Kind::Boolean:
      return static_cast<TDateTime>(int_);
    case Kind::Float:
    case Kind::Date:
      return float_;
    case Kind::String: {
      const std::string s = Trim(text_);
      TDateTime d = 0;
      // The short date form is tried first, so a text both parsers accept is read by it.
      if (TryStrToDate(s, d) || TryParseIsoDateTime(s, d)) return d;
      throw Exception("'" + text_ + "' não é uma data válida");
    }
  }
  return ZeroDate;
}

bool Variant::AsBoolean() const {
  switch (kind_) {
    case Kind::Null:
      return false;
    case Kind::Integer:
    case Kind::Boolean:
      return int_ != 0;
    case Kind::Float:
    case Kind::Date:
      return float_ != 0;
    case Kind::String: {
      // After the two words, only whole numbers count: "2" is true, "0" is false, and empty text
      // or "1.5" raises.
      const std::string s = Trim(text_);
      if (SameText(s, "True")) return true;
      if (SameText(s, "False")) return false;
      int64_t v = 0;
      if (TryStrToInt64(s, v)) return v != 0;
      throw Exception("'" + text_ + "' não é um valor lógico válido");
    }
  }
  return false;
}

const std::string& Variant::Text() const {
  // In the other kinds `text_` is not a live string, so a static one, which outlives the call, is
  // returned instead.
  static const std::string empty;
  return kind_ == Kind::String ? text_ : empty;
}

bool Variant::operator==(const Variant& other) const {
  // Integer and Float compare by value, so 1 equals 1.0; Boolean and Date stay outside, so true
  // does not equal 1. Two integers skip the double, which would make 2^53 and 2^53 + 1 equal.
  const auto numeric = [](Kind k) { return k == Kind::Integer || k == Kind::Float; };
  if (numeric(kind_) && numeric(other.kind_)) {
    if (kind_ == Kind::Integer && other.kind_ == Kind::Integer) return int_ == other.int_;
    return AsFloat() == other.AsFloat();
  }
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::Null:
      return true;
    case Kind::Integer:
    case Kind::Boolean:
      return int_ == other.int_;
    case Kind::Float:
    case Kind::Date:
      return float_ == other.float_;
    case Kind::String:
      return text_ == other.text_;
  }
  return false;
}
