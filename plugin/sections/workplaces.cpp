// Section 7: the transfers between workplaces dated in the report period.
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/section_procedure.h"

namespace {

using ctps::TextRule;

// Describes the workplace section as data, pairing one query and two bands with six columns bound
// to C1 to C6, and leaves fetching, restricting and printing to the shared RunSection.
const ctps::SectionDef& WorkplacesSection() {
  static const ctps::SectionDef def = ctps::Section({
      .number = 7,
      .query = "FuncLocal07",
      .headerBand = ctps::band::kWorkplaceHeader,
      .detailBand = ctps::band::kWorkplaceRow,
      .caption = "Locais/Filiais",
      .columns = {{"flDataTransf", "C1", TextRule::Date10},
                  {"flCodigoEstab", "C2", TextRule::Text},
                  {"esNomeFantasia", "C3", TextRule::Text},
                  {"flClassifOrgan", "C4", TextRule::Text},
                  {"organDescrOrgan", "C5", TextRule::Text},
                  {"esInscrFederal", "C6", TextRule::Text}},
  });
  return def;
}

}  // namespace

// No selection test is needed here: RunSection starts with the fetch step, which yields nothing
// for an unselected section.
void TxeloORAtualizaCart::PrintWorkplaces() { RunSection(WorkplacesSection()); }
