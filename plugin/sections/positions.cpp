// Section 5: the position changes of the contract dated in the report period.
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/section_procedure.h"

namespace {

using ctps::TextRule;

// Supplies a six-column definition to RunSection, which does the fetching and printing; both dates
// and codes go out as the column's own text.
const ctps::SectionDef& PositionsSection() {
  // The static object lives until the program ends, so the returned reference stays valid from
  // card to card.
  static const ctps::SectionDef def = ctps::Section({
      .number = 5,
      .query = "FuncCargo06",
      .headerBand = ctps::band::kPositionHeader,
      .detailBand = ctps::band::kPositionRow,
      .caption = "Cargos",
      .columns = {{"fcDataInicial", "C1", TextRule::Date10},
                  {"fcCodigoCargo", "C2", TextRule::Text},
                  {"carDescrCargo", "C3", TextRule::Text},
                  {"fcCodigoMotivo", "C4", TextRule::Text},
                  {"motDescrMotivo", "C5", TextRule::Text},
                  {"carCBO", "C6", TextRule::Text}},
  });
  return def;
}

}  // namespace

void TxeloORAtualizaCart::PrintPositions() { RunSection(PositionsSection()); }
