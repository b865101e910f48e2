// What number and date masks of nFormatStr share: the text of a mask read
// into directives, the options both types have, and the exceptions a mask or
// a value raises.
//
// A mask is a list of directives. ";" and "," both separate directives
// outside parentheses; "," by custom joins options of one concern, as in
// "FSM,JD". Blanks around a directive and empty directives are ignored;
// names are letters, read without regard to case. A directive is a bare
// NAME, NAME(argument) with no "(" inside the argument, or NAME=argument up
// to the next ";" or ",".
//
// Both types have:
//   MP(p)    the picture, whose characters each type reads in its own way.
//   ED       blanks left by suppressed positions are dropped instead of
//            keeping the picture's width.
// Every other option but CDT is bare, and of two options that say opposite
// things of one concern (FSM and FSP, say) a mask gives at most one, as often
// as it likes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/sysutils/variant.h"

namespace nrw::payroll {

enum class DirectiveForm { Bare, Parens, Equals };

// One directive as written.
struct MaskDirective {
  std::string name;  // upper case
  std::string argument;
  DirectiveForm form = DirectiveForm::Bare;
};

// A mask's text and its directives in the order written.
class MaskSyntax {
 public:
  // Raises Exception ("Máscara de formatação 'X' inválida: ...") for a text
  // that is no list of directives.
  static MaskSyntax Read(std::string_view text);

  const std::string& Text() const { return text_; }
  const std::vector<MaskDirective>& Directives() const { return directives_; }

  // Raises Exception ("Máscara de formatação 'X' inválida: <reason>.").
  [[noreturn]] void Refuse(const std::string& reason) const;
  // Refuses an argument on an option that takes none.
  void RequireBare(const MaskDirective& d) const;

 private:
  std::string text_;
  std::vector<MaskDirective> directives_;
};

// Why a mask refuses the option named, one its type does not have: the
// reason MaskSyntax::Refuse gives.
using ForeignOption = std::function<std::string(std::string_view name)>;

// MP and ED, read alike by both types.
class CommonOptions {
 public:
  static bool Has(std::string_view name) { return name == "MP" || name == "ED"; }
  // Keeps `d` and returns true when it is MP or ED; raises when it is given
  // wrongly or MP comes twice.
  bool Read(const MaskSyntax& mask, const MaskDirective& d);
  // The picture of MP without its blanks, or `byDefault` without MP.
  std::string Picture(std::string byDefault) const;
  bool DropBlanks() const { return dropBlanks_; }

 private:
  std::optional<std::string> picture_;
  bool dropBlanks_ = false;
};

// Two options that say opposite things of one concern, the first the
// default.
class OptionPair {
 public:
  constexpr OptionPair(std::string_view first, std::string_view second) : first_(first), second_(second) {}
  bool Names(std::string_view name) const { return name == first_ || name == second_; }
  // Reads `d`, one of the two; raises ("X contradiz Y") when the other one
  // came before.
  void Read(const MaskSyntax& mask, const MaskDirective& d);
  bool Second() const { return seen_ == Seen::Second; }

 private:
  enum class Seen { Neither, First, Second };
  std::string_view first_, second_;
  Seen seen_ = Seen::Neither;
};

// Raises Exception ("Valor 'V' não pode ser formatado pela máscara 'X':
// <reason>.").
[[noreturn]] void RefuseValue(const std::string& mask, const Variant& value, const std::string& reason);

// ASCII letters only: a mask is read the same whatever the locale.
inline bool IsMaskLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline char MaskUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace nrw::payroll
