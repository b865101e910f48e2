// Section 9: the free annotations dated in the report period.
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/section_procedure.h"

namespace {

using ctps::TextRule;

// Defines three output columns and passes them to RunSection, which fetches the rows, keeps those
// in the default key range and prints them.
const ctps::SectionDef& AnnotationsSection() {
  // Built on the first call and reused, so the write order is sorted once.
  static const ctps::SectionDef def = ctps::Section({
      .number = 9,
      .query = "FuncAnotacao02",
      .headerBand = ctps::band::kAnnotationHeader,
      .detailBand = ctps::band::kAnnotationRow,
      .caption = "Anotações",
      .columns = {{"faDataAnot", "C1", TextRule::Date10},
                  {"faCodigoAnot", "C2", TextRule::Text},
                  {"anotDescrAnot", "C3", TextRule::Text}},
  });
  return def;
}

}  // namespace

void TxeloORAtualizaCart::PrintAnnotations() { RunSection(AnnotationsSection()); }
