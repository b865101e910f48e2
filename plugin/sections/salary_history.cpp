// Section 1: the salary history, or for a teacher the class-type rates.
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/section_procedure.h"

namespace {

using ctps::Restriction;
using ctps::TextRule;

// Chooses between two ways of printing the section: PrintTeacherTable when TakesTeacherVariant
// says so, otherwise RunSection with the nine-column definition built here.
const ctps::SectionDef& SalarySection() {
  // C3 is listed last but written third: Section() sorts by parameter, giving the column indexes
  // 0, 1, 8, 2, 3, 4, 5, 6, 7.
  static const ctps::SectionDef def = ctps::Section({
      .number = 1,
      .query = "FuncSalario05",
      .restriction = Restriction::KeyRange,
      .headerBand = ctps::band::kSalaryHeader,
      .detailBand = ctps::band::kSalaryRow,
      .caption = "Salários",
      .columns = {{"fsDataInicial", "C1", TextRule::Date10},
                  {"fsValorSal", "C2", TextRule::Money},
                  {"fsTipoSalario", "C4", TextRule::SalaryType},
                  {"fsCodigoMotivo", "C5", TextRule::Text},
                  {"motDescrMotivo", "C6", TextRule::Text},
                  {"fsCodigoEstrutSal", "C7", TextRule::Text},
                  {"fsCodigoTabSal", "C8", TextRule::Text},
                  {"fsDataEfeito", "C9", TextRule::Date10},
                  {"fsPercAumento", "C3", TextRule::Percent}},
  });
  return def;
}

}  // namespace

void TxeloORAtualizaCart::PrintSalaryHistory() {
  // RunSection makes this test itself; making it here as well covers the teacher branch, which
  // does not go through RunSection.
  if (!IsSectionSelected(1)) return;
  if (TakesTeacherVariant())
    PrintTeacherTable(ctps::band::kTeacherSalaryHeader, ctps::band::kTeacherSalaryRow,
                      FCurFuncContratoProfSalario.get(), true);
  else
    RunSection(SalarySection());
}
