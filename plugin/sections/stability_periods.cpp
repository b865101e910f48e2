// Section 8: the stability periods that meet the report period. No range:
// a period that began before the report period still counts.
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/section_procedure.h"

namespace {

using ctps::Restriction;
using ctps::TextRule;

const ctps::SectionDef& StabilitySection() {
  static const ctps::SectionDef def = ctps::Section({
      .number = 8,
      .query = "FuncEstabil05",
      .restriction = Restriction::Overlap,
      .headerBand = ctps::band::kStabilityHeader,
      .detailBand = ctps::band::kStabilityRow,
      .caption = "Estabilidade",
      .columns = {{"feDataInicial", "C1", TextRule::Date10},
                  {"feDataFinal", "C2", TextRule::Text},
                  {"feCodigoEstabil", "C3", TextRule::Text},
                  {"estDescrEstabil", "C4", TextRule::Text}},
      .overlapStart = 0,
      .overlapEnd = 1,
  });
  return def;
}

}  // namespace

void TxeloORAtualizaCart::PrintStabilityPeriods() { RunSection(StabilitySection()); }
