// Section 6: the work schedules, or for a teacher the weekly class hours.
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/section_procedure.h"

namespace {

using ctps::TextRule;

const ctps::SectionDef& SchedulesSection() {
  static const ctps::SectionDef def = ctps::Section({
      .number = 6,
      .query = "FuncEscala06",
      .headerBand = ctps::band::kWorkScheduleHeader,
      .detailBand = ctps::band::kWorkScheduleRow,
      .caption = "Escalas",
      .columns = {{"feDataInicial", "C1", TextRule::Date10},
                  {"feCodigoEscala", "C2", TextRule::Text},
                  {"esDescrEscala", "C3", TextRule::Text},
                  {"esCargaHorMensal", "C4", TextRule::Workload},
                  {"esCargaHorDiaria", "C5", TextRule::Workload}},
      // The range applies to the first key field, so the start date must be it.
      .keyFieldNames = "feDataInicial",
      // The header band takes its column captions from the parameters; band
      // 28 prints with them too.
      .captions = {{"C1", "Inicial"},
                   {"C2", "Escala"},
                   {"C3", "Descrição"},
                   {"C4", "Carga Hor. Mensal"},
                   {"C5", "Carga Hor. Diária"}},
  });
  return def;
}

}  // namespace

void TxeloORAtualizaCart::PrintWorkSchedules() {
  if (!IsSectionSelected(6)) return;
  if (TakesTeacherVariant())
    PrintTeacherTable(ctps::band::kTeacherLessonsHeader, ctps::band::kTeacherLessonsRow,
                      FCurFuncContratoProfEscala.get(), false);
  else
    RunSection(SchedulesSection());
}
