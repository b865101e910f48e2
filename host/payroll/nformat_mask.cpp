// Which grammar a mask follows: its one type directive decides.
#include "host/payroll/nformat_mask.h"

namespace nrw::payroll {

NFormatMask NFormatMask::Parse(std::string_view text) {
  const MaskSyntax mask = MaskSyntax::Read(text);
  // The type first, since it decides which other directives apply.
  const MaskDirective* type = nullptr;
  // The whole list is walked, so the type may stand anywhere and a second one is found even after
  // valid options.
  for (const MaskDirective& d : mask.Directives()) {
    if (d.name != "TR" && d.name != "TI" && d.name != "TD") continue;
    if (type) mask.Refuse("mais de um tipo (" + type->name + " e " + d.name + ")");
    // Points into mask's own list, which must stay unchanged while the type is in use:
    // NumberMask::Parse knows the type directive by its address.
    type = &d;
  }
  if (!type) mask.Refuse("falta o tipo (TR, TI ou TD)");

  const auto unknown = [](std::string_view name) { return "diretiva desconhecida '" + std::string(name) + "'"; };
  if (type->name == "TD") {
    // The callback only words the refusal: under TD, "AR" is named as an option that dates do not
    // take, while a name unknown to both types is reported as unknown.
    return NFormatMask(DateMask::Parse(mask, *type, [&](std::string_view name) {
      return NumberMask::HasOption(name) ? "a diretiva " + std::string(name) + " não se aplica a datas (TD)"
                                         : unknown(name);
    }));
  }
  return NFormatMask(NumberMask::Parse(mask, *type, [&](std::string_view name) {
    return DateMask::HasOption(name) ? "a diretiva " + std::string(name) + " só se aplica a datas (TD)"
                                     : unknown(name);
  }));
}

}  // namespace nrw::payroll
