/*
 * Turns report values into text in two separate ways: as SQL literals and as hours for display. A
 * literal's form follows the field type or, when that is unknown, the value's own kind. Only dates
 * need the default connection, whose dialect decides how they are written.
 */
#include "host/data/Nutil.h"

#include <charconv>
#include <cmath>

#include "host/data/Nutildb.h"
#include "host/sysutils/sysutils.h"

namespace Nutil {
namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// SQL reads '.' as the decimal point whatever the user's locale says.
std::string FloatLiteral(double x) {
  if (!std::isfinite(x)) throw Exception("ValorParaSQL: número inválido.");
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // 0.1 gives 0.1; that is at most 24 characters, which the buffer holds.
  char buffer[32];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, res.ptr);
}

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement is not itself searched again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string ValorParaSQL(const Variant& valor, TFieldType tipo) {
  if (valor.IsNull()) return "Null";
  switch (tipo) {
    case TFieldType::ftDate:
      return Nutildb::DefaultConnection()->DateLiteral(DateOf(valor.AsDateTime()));
    case TFieldType::ftDateTime:
      return Nutildb::DefaultConnection()->DateLiteral(valor.AsDateTime());
    case TFieldType::ftInteger:
      return std::to_string(valor.AsInteger());
    case TFieldType::ftBoolean:
      // A PostgreSQL boolean takes no number; SQLite reads these as 1 and 0.
      return valor.AsBoolean() ? "TRUE" : "FALSE";
    case TFieldType::ftFloat:
      return FloatLiteral(valor.AsFloat());
    case TFieldType::ftString:
      return Quoted(valor.AsString());
    case TFieldType::ftUnknown:
      break;
  }
  // With no field type, the value's kind picks one. Each inner call passes a known type, so the
  // recursion stops after one level; a date goes as ftDateTime to keep its time.
  switch (valor.kind()) {
    case Variant::Kind::Integer:
      return ValorParaSQL(valor, TFieldType::ftInteger);
    case Variant::Kind::Boolean:
      return ValorParaSQL(valor, TFieldType::ftBoolean);
    case Variant::Kind::Float:
      return ValorParaSQL(valor, TFieldType::ftFloat);
    case Variant::Kind::Date:
      return ValorParaSQL(valor, TFieldType::ftDateTime);
    default:
      return ValorParaSQL(valor, TFieldType::ftString);
  }
}

std::string ConverteMinutoEmHoraStr(double minutos, bool negativoEntreParenteses,
                                    const std::string& formato, bool arredondar) {
  if (!std::isfinite(minutos)) throw Exception("ConverteMinutoEmHoraStr: valor inválido.");
  const double whole = arredondar ? std::round(minutos) : std::trunc(minutos);
  // The sign is taken after rounding, so -0.4 gives 00:00 without a minus. With %hh:%mm, -90.5
  // rounds to -91 and gives -01:31, or is cut to -90 and gives -01:30.
  const bool negative = whole < 0;
  const auto total = static_cast<int64_t>(std::fabs(whole));
  std::string hours = std::to_string(total / 60);
  if (hours.size() < 2) hours.insert(0, 1, '0');
  std::string mins = std::to_string(total % 60);
  if (mins.size() < 2) mins.insert(0, 1, '0');

  std::string text = formato;
  ReplaceAll(text, "%hh", hours);
  ReplaceAll(text, "%HH", hours);
  ReplaceAll(text, "%mm", mins);
  ReplaceAll(text, "%MM", mins);
  if (!negative) return text;
  return negativoEntreParenteses ? "(" + text + ")" : "-" + text;
}

}  // namespace Nutil
