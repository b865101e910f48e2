// Reading a mask's text into directives, and the options both types share.
#include "host/payroll/mask_syntax.h"

#include "host/sysutils/sysutils.h"

namespace nrw::payroll {

// One pass over the text: each turn of the loop takes one separator or one whole directive, or
// raises, so pos always moves forward. An empty text gives an empty list, not an error.
MaskSyntax MaskSyntax::Read(std::string_view text) {
  MaskSyntax mask;
  // Set before any parsing because Refuse quotes text_ in its message.
  mask.text_ = std::string(text);
  std::size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  };
  while (true) {
    skipBlanks();
    if (pos >= text.size()) break;
    if (text[pos] == ';' || text[pos] == ',') {
      ++pos;
      continue;
    }
    MaskDirective d;
    while (pos < text.size() && IsMaskLetter(text[pos])) d.name += MaskUpper(text[pos++]);
    if (d.name.empty()) mask.Refuse(std::string("caractere inesperado '") + text[pos] + "'");
    skipBlanks();
    if (pos < text.size() && text[pos] == '(') {
      // The first ')' closes the argument, so in "MP(9(Z)9)" the argument is "9(Z" and the test
      // for '(' below refuses it.
      const std::size_t close = text.find(')', pos);
      if (close == std::string_view::npos) mask.Refuse("parêntese não fechado em " + d.name);
      d.argument = std::string(text.substr(pos + 1, close - pos - 1));
      if (d.argument.find('(') != std::string::npos) mask.Refuse("parêntese dentro do argumento de " + d.name);
      d.form = DirectiveForm::Parens;
      pos = close + 1;
    } else if (pos < text.size() && text[pos] == '=') {
      // The argument runs up to the separator with its blanks kept, and pos stops on the separator
      // for the next turn to skip. "CDT=/;ED" gives "/", while "CDT=;ED" gives an empty argument.
      const std::size_t end = text.find_first_of(";,", pos + 1);
      d.argument = std::string(text.substr(pos + 1, end == std::string_view::npos ? end : end - pos - 1));
      d.form = DirectiveForm::Equals;
      pos = end == std::string_view::npos ? text.size() : end;
    }
    skipBlanks();
    // Stops two directives from running together: "AR ED" is refused at the 'E'. After the '='
    // form pos is already at a separator or the end.
    if (pos < text.size() && text[pos] != ';' && text[pos] != ',')
      mask.Refuse("diretiva " + d.name + " seguida de '" + std::string(text.substr(pos, 1)) + "'");
    mask.directives_.push_back(std::move(d));
  }
  return mask;
}

void MaskSyntax::Refuse(const std::string& reason) const {
  throw Exception("Máscara de formatação '" + text_ + "' inválida: " + reason + ".");
}

void MaskSyntax::RequireBare(const MaskDirective& d) const {
  if (d.form != DirectiveForm::Bare) Refuse("a diretiva " + d.name + " não tem argumentos");
}

bool CommonOptions::Read(const MaskSyntax& mask, const MaskDirective& d) {
  if (d.name == "MP") {
    // Trimmed before the test, so "MP( )" counts as having no picture.
    if (d.form != DirectiveForm::Parens || Trim(d.argument).empty())
      mask.Refuse("MP pede a figura entre parênteses: MP(figura)");
    if (picture_) mask.Refuse("mais de uma figura (MP)");
    picture_ = Trim(d.argument);
    return true;
  }
  if (d.name == "ED") {
    mask.RequireBare(d);
    dropBlanks_ = true;
    return true;
  }
  return false;
}

std::string CommonOptions::Picture(std::string byDefault) const {
  return picture_ ? *picture_ : std::move(byDefault);
}

void OptionPair::Read(const MaskSyntax& mask, const MaskDirective& d) {
  const bool second = d.name == second_;
  // `d` must be one of the two names, since anything but second_ counts as the first. FSM then FSP
  // raises; FSM twice passes.
  if (seen_ == (second ? Seen::First : Seen::Second))
    mask.Refuse(d.name + " contradiz " + std::string(second ? first_ : second_));
  seen_ = second ? Seen::Second : Seen::First;
}

void RefuseValue(const std::string& mask, const Variant& value, const std::string& reason) {
  throw Exception("Valor '" + value.AsString() + "' não pode ser formatado pela máscara '" + mask + "': " + reason +
                  ".");
}

}  // namespace nrw::payroll
