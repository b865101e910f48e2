// Root object, the general error class and the small text helpers that every
// host unit and the plug-in share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Root of every host object, so a caller can test what it was handed with
// dynamic_cast and name its class.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject();
  // The dynamic class name, without namespace ("TnrwReport").
  virtual std::string ClassName() const;
};

// The one error class of the host and the plug-in. The message is UTF-8 text
// meant for the user, in Portuguese, and what() gives the same text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message);
  ~Exception() override;
  // Valid while the exception object lives.
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// Removes leading and trailing characters with codes 0 to 32. The views
// are the same cuts without a copy, for a caller that only reads them: they
// point into `s` and stay valid as long as the text behind `s` does.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string_view TrimView(std::string_view s);
std::string_view TrimLeftView(std::string_view s);
std::string_view TrimRightView(std::string_view s);

// Leading blanks and one sign are accepted; empty text, junk, trailing junk
// or a value outside int64 (int for StrToIntDef) gives the default, or false
// from TryStrToInt64 with `out` as it was.
int64_t StrToInt64Def(std::string_view s, int64_t def);
int StrToIntDef(std::string_view s, int def);
bool TryStrToInt64(std::string_view s, int64_t& out);
// As above, but raises Exception ("'X' não é um valor inteiro válido").
int64_t StrToInt64(std::string_view s);

// A finite number written with '.' for the point, as SQL writes it: blanks
// around it and one sign are accepted, an exponent too. NaN and infinity
// (however spelled: "nan", "-INF", "Infinity") are not numbers, nor is a
// value past the range of a double; false then, with `out` as it was.
bool TryStrToFloat(std::string_view s, double& out);

// Upper-case hexadecimal, at least `digits` digits; a longer value is not cut.
std::string IntToHex(uint64_t value, int digits);

// ASCII-only case folding, used for field and parameter names.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);

// Hash and equality of names without regard to ASCII case, for maps looked
// up by any spelling at the cost of one hash and no folded copy (field and
// parameter names). Transparent, so a string_view finds a std::string key.
struct TextHashIgnoreCase {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const;
};
struct TextEqualIgnoreCase {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return SameText(a, b); }
};
