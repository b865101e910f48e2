// Section 3: the vacation periods that concern the report period, from the
// vacation list the payroll builds for each contract.
#include "host/data/Nutildb.h"
#include "host/payroll/Xelosfuncoes_u.h"
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/run_state.h"
#include "plugin/run/section_procedure.h"

namespace {

using ctps::TextRule;

// The list's columns, in the order their positions are resolved.
const ctps::SectionDef& VacationsSection() {
  static const ctps::SectionDef def = ctps::Section({
      .number = 3,
      .restriction = ctps::Restriction::Overlap,
      .headerBand = ctps::band::kVacationHeader,
      .detailBand = ctps::band::kVacationRow,
      .caption = "Férias",
      // A missing date prints empty: a work card must not show the zero
      // date as if it were a day. The test below still reads it as zero.
      .columns = {{"DataInicial", "C1", TextRule::DateValueOrEmpty},
                  {"DataFinal", "C2", TextRule::DateValueOrEmpty},
                  {"DataInicialFerias", "C3", TextRule::DateValueOrEmpty},
                  {"DataFinalFerias", "C4", TextRule::DateValueOrEmpty},
                  {"DiasFerias", "C5", TextRule::Text},
                  {"DiasAbono", "C6", TextRule::Text},
                  {"TipoFerias", "C7", TextRule::Text}},
  });
  return def;
}

constexpr size_t kVacationStart = 2;  // DataInicialFerias
constexpr size_t kVacationEnd = 3;    // DataFinalFerias
constexpr size_t kSituation = 7;      // SitPeriodo, after the printed columns
constexpr int kOwedPeriod = 3;

}  // namespace

void TxeloORAtualizaCart::PrintVacations() {
  if (!IsSectionSelected(3)) return;
  ctps::RunState& run = *run_;
  const ctps::SectionDef& section = VacationsSection();
  // The payroll's list for the first contract, refreshed for the later ones
  // with the same query and the contract's codes; the loop's clean-up
  // releases it.
  auto& list = run.slots[3];
  if (!list) {
    list = Xelosfuncoes_u::ListarFerias(run.company, run.contract, false);
  } else {
    Nutildb::RefreshSQL(list.get(), {Variant(run.company), Variant(run.contract)}, true);
  }

  auto& positions = run.positions[3];
  if (positions.empty() || positions[0] < 0) {
    positions.clear();
    for (const auto& column : section.columns) positions.push_back(list->FieldByName(column.name).Index());
    positions.push_back(list->FieldByName("SitPeriodo").Index());
  }

  list->First();
  if (list->IsEmpty())
    PrintSectionTitle(section.caption);
  else
    RepPrintSection(section.headerBand);
  for (; !list->Eof(); list->Next()) {
    const TDateTime a = list->Fields(positions[kVacationStart]).AsDateTime();
    const TDateTime b = list->Fields(positions[kVacationEnd]).AsDateTime();
    if (!ctps::OverlapsPeriod(a, b, run.periodStart, run.periodEnd) &&
        list->Fields(positions[kSituation]).AsInteger() != kOwedPeriod)
      continue;
    for (size_t column : section.writeOrder)
      SetValue(section.columns[column].param, ColumnText(section, column, *list));
    RepPrintSection(section.detailBand);
  }
}
