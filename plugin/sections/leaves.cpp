// Section 2: the leaves of the contract dated in the report period.
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/section_procedure.h"

namespace {

using ctps::TextRule;

// Supplies a four-column definition to RunSection; as it names no restriction, the KeyRange
// default applies, on the dataset's first key.
const ctps::SectionDef& LeavesSection() {
  static const ctps::SectionDef def = ctps::Section({
      .number = 2,
      .query = "Afastamento16",
      .headerBand = ctps::band::kLeaveHeader,
      .detailBand = ctps::band::kLeaveRow,
      .caption = "Afastamentos",
      .columns = {{"afDataAfast", "C1", TextRule::Date10},
                  {"afDataTermino", "C2", TextRule::Date10},
                  {"afCodigoSit", "C3", TextRule::Text},
                  {"sitDescrSit", "C4", TextRule::Text}},
  });
  return def;
}

}  // namespace

// Prints nothing when section 2 is not selected, and the caption alone when the range leaves no
// rows.
void TxeloORAtualizaCart::PrintLeaves() { RunSection(LeavesSection()); }
