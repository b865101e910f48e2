// Variant: a value of one of the few kinds that parameters, fields and SQL
// values carry.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "host/sysutils/date_time.h"

class Variant {
 public:
  enum class Kind : std::uint8_t { Null, Integer, Float, String, Date, Boolean };

  Variant() : int_(0) {}  // null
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

  Variant(const Variant& other) : kind_(other.kind_), int_(0) { CopyPayload(other); }
  Variant(Variant&& other) noexcept : kind_(other.kind_), int_(0) { MovePayload(std::move(other)); }
  Variant& operator=(const Variant& other) {
    if (this == &other) return *this;
    if (kind_ == Kind::String && other.kind_ == Kind::String) {
      text_ = other.text_;  // reuses this text's buffer
      return *this;
    }
    Variant copy(other);  // a copy that throws leaves *this as it was
    return *this = std::move(copy);
  }
  Variant& operator=(Variant&& other) noexcept {
    if (this == &other) return *this;
    if (kind_ == Kind::String && other.kind_ == Kind::String) {
      text_ = std::move(other.text_);
      return *this;
    }
    DestroyText();
    kind_ = other.kind_;
    MovePayload(std::move(other));
    return *this;
  }
  ~Variant() { DestroyText(); }

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }

  // Conversions follow the platform: null reads as 0 / "" / the zero date /
  // false. A text that is not of the kind asked for raises Exception quoting
  // it: "'X' não é um valor inteiro válido" (AsInteger), "... numérico
  // válido" (AsFloat), "... uma data válida" (AsDateTime), "... um valor
  // lógico válido" (AsBoolean, which also takes True and False in any
  // case). AsInteger rounds a float half away from zero and raises "Valor
  // fora da faixa de um inteiro: X" past int64. AsString never fails.
  int64_t AsInteger() const;
  double AsFloat() const;
  std::string AsString() const;  // dates in the short date form
  TDateTime AsDateTime() const;  // text parsed in the short date form or ISO
  bool AsBoolean() const;

  // The text of a String value without a copy; the empty text for any other
  // kind (not AsString's rendering of it). Valid until this value is
  // assigned to or goes.
  const std::string& Text() const;
  // Makes this a String value of `text`, reusing the buffer of a text it
  // already holds: a value refilled row after row allocates once.
  void AssignText(std::string_view text) {
    if (kind_ == Kind::String) {
      text_.assign(text);
      return;
    }
    new (&text_) std::string(text);  // may throw: nothing changed yet
    kind_ = Kind::String;
  }

  bool operator==(const Variant& other) const;

 private:
  void DestroyText() noexcept {
    if (kind_ == Kind::String) text_.~basic_string();
  }
  // Fill a payload whose kind_ is already set and whose text is not alive.
  void CopyPayload(const Variant& other) {
    if (other.kind_ == Kind::String) {
      new (&text_) std::string(other.text_);
    } else if (other.kind_ == Kind::Float || other.kind_ == Kind::Date) {
      float_ = other.float_;
    } else {
      int_ = other.int_;
    }
  }
  void MovePayload(Variant&& other) noexcept {
    if (other.kind_ == Kind::String) {
      new (&text_) std::string(std::move(other.text_));
    } else if (other.kind_ == Kind::Float || other.kind_ == Kind::Date) {
      float_ = other.float_;
    } else {
      int_ = other.int_;
    }
  }

  // One payload per kind: the text shares its bytes with the numbers, which
  // keeps a value at 40 bytes (a table of many rows is mostly values).
  Kind kind_ = Kind::Null;
  union {
    int64_t int_;
    double float_;
    std::string text_;
  };
};
