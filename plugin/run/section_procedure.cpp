// The section procedure shared by every history section.
#include "plugin/run/section_procedure.h"

#include <algorithm>

#include "host/data/Nutildb.h"
#include "host/payroll/Xelosfuncoes_u.h"
#include "host/sysutils/format_float.h"
#include "host/sysutils/sysutils.h"
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/run_state.h"

namespace ctps {

// Turns a SectionDef into printed output. RunSection has FetchSectionRows open or refresh the
// section's dataset and apply its period restriction, then prints a title when there are no rows,
// or a header followed by PrintSectionRows. That prints a detail band for each row that passes:
// ColumnText makes the texts and SetValue puts them into the report's parameters, keeping the
// items it has found for the next row. Datasets and column positions live in run_, so the run
// state must exist, with its period and section parameters set, before a fetch.
SectionDef Section(SectionDef def) {
  def.writeOrder.resize(def.columns.size());
  for (size_t i = 0; i < def.writeOrder.size(); ++i) def.writeOrder[i] = i;
  // "C1".."C9": one digit each, so the text order is the numeric order.
  std::stable_sort(def.writeOrder.begin(), def.writeOrder.end(), [&def](size_t a, size_t b) {
    // Compares the characters; bare const char* operands would compare addresses.
    return std::string_view(def.columns[a].param) < std::string_view(def.columns[b].param);
  });
  return def;
}

bool ListsSection(const std::string& selectedSections, int n) {
  // The semicolons on both sides keep 1 from matching inside ";10;".
  return selectedSections.find(";" + std::to_string(n) + ";") != std::string::npos;
}

bool OverlapsPeriod(TDateTime a, TDateTime b, TDateTime periodStart, TDateTime periodEnd) {
  if (periodStart <= a && a <= periodEnd) return true;
  if (periodStart <= b && b <= periodEnd) return true;
  // Catches a row with neither end in the period: 10 February to 5 April against the month of
  // March fails both tests above and passes here.
  return a < periodStart && b > periodEnd;
}

std::string SalaryTypeName(long long code) {
  static const char* const names[] = {"Mensal", "Comissão", "Aula", "Diário", "Hora", "Tarefa"};
  // Codes count from 1 and the table from 0, so code 3 reads names[2], "Aula"; the check has to
  // come before the index.
  if (code < 1 || code > 6) return "";
  return names[code - 1];
}

// Scans only the template, in one pass, so a "%" inside the argument is copied as it is: "a%%b %s"
// with "x" gives "a%b x".
std::string FormatQueryText(const std::string& templ, const std::string& argument) {
  std::string out;
  out.reserve(templ.size() + argument.size());
  int used = 0;
  for (size_t i = 0; i < templ.size(); ++i) {
    if (templ[i] != '%') {
      out += templ[i];
      continue;
    }
    const char next = i + 1 < templ.size() ? templ[i + 1] : '\0';
    if (next == '%') {
      out += '%';
    } else if (next == 's' && used == 0) {
      out += argument;
      ++used;
    } else {
      // A second "%s" lands here too, as does a "%" at the very end, whose next character reads as
      // '\0'.
      throw Exception("Formato inválido no texto da consulta: '%" + std::string(1, next) + "'.");
    }
    ++i;
  }
  if (used != 1) throw Exception("O texto da consulta não tem o marcador '%s'.");
  return out;
}

}  // namespace ctps

using ctps::Restriction;
using ctps::TextRule;

bool TxeloORAtualizaCart::IsSectionSelected(int n) const {
  // SetUp fills this table from the list; a number outside the slots is searched for in the text
  // instead.
  if (n >= 0 && n < ctps::kSectionSlots) return run_->sectionSelected[static_cast<size_t>(n)];
  return ctps::ListsSection(run_->selectedSections, n);
}

void TxeloORAtualizaCart::PrintSectionTitle(const std::string& caption) {
  SetValue("C1", caption);
  RepPrintSection(ctps::band::kEmptySection);
}

void TxeloORAtualizaCart::SetValue(const char* name, std::string_view text) {
  TnpqPowerParam& params = Report()->GetParams();
  // A kept item is used only under the generation it was found in; after a change the lookup by
  // name below starts the list afresh.
  if (keptGeneration_ == params.Generation()) {
    for (const KeptParam& kept : keptParams_) {
      // The address finds the item; the name as it was given then, two or
      // three letters, makes sure a text that came to live where another was
      // is not taken for it.
      if (kept.name == name && kept.given == name) {
        kept.item->SetAsString(text);
        return;
      }
    }
  }
  params.SetValues(name, std::string(text));
  // SetValues may have added the parameter, and with it a new generation.
  if (keptGeneration_ != params.Generation()) {
    keptParams_.clear();
    keptGeneration_ = params.Generation();
  }
  keptParams_.push_back({name, name, params.ParamUnCheck(name)});
}

// Returns null when the section is not selected. Otherwise the pointer is borrowed: run_ owns the
// dataset and frees it when the run ends.
TDataSet* TxeloORAtualizaCart::FetchSectionRows(const ctps::SectionDef& section,
                                                 const std::string& queryText) {
  if (!IsSectionSelected(section.number)) return nullptr;
  ctps::RunState& run = *run_;
  auto& slot = run.slots[static_cast<size_t>(section.number)];
  if (!slot) {
    slot = Nutildb::ExecutarSQL(queryText, run.sectionParams.get(), true, true, -1, "", nullptr, true);
    if (section.resolvePositions) {
      auto& positions = run.positions[static_cast<size_t>(section.number)];
      positions.assign(section.columns.size(), -1);
      for (size_t i = 0; i < section.columns.size(); ++i)
        positions[i] = slot->FieldByName(section.columns[i].name).Index();
    }
  } else {
    Nutildb::RefreshSQL(slot.get(), run.sectionParams.get(), true);
  }
  TnClientDataSet& cds = Nutildb::CDS(slot.get());
  // The range works on the leading key field, so the key list has to be in place before SetRange.
  if (section.keyFieldNames != nullptr && cds.GetIndexFieldNames() != section.keyFieldNames)
    cds.SetIndexFieldNames(section.keyFieldNames);
  if (section.restriction == Restriction::KeyRange)
    cds.SetRange({Variant::FromDate(run.periodStart)}, {Variant::FromDate(run.periodEnd)});
  for (const auto& [param, text] : section.captions) SetValue(param, text);
  return slot.get();
}

void TxeloORAtualizaCart::RunSection(const ctps::SectionDef& section) {
  TDataSet* rows = FetchSectionRows(section, section.query);
  if (rows == nullptr) return;
  // Tested after the range, so in a KeyRange section rows outside the period already count as
  // missing.
  if (rows->IsEmpty()) {
    PrintSectionTitle(section.caption);
    return;
  }
  RepPrintSection(section.headerBand);
  PrintSectionRows(section, *rows);
}

// Needs the positions resolved: with resolvePositions false the list stays empty, so such a
// section must read its rows itself.
void TxeloORAtualizaCart::PrintSectionRows(const ctps::SectionDef& section, TDataSet& dataset) {
  const ctps::RunState& run = *run_;
  const auto& positions = run.positions[static_cast<size_t>(section.number)];
  const bool overlap = section.restriction == Restriction::Overlap;
  for (; !dataset.Eof(); dataset.Next()) {
    if (overlap) {
      const TDateTime a = dataset.Fields(positions[static_cast<size_t>(section.overlapStart)]).AsDateTime();
      const TDateTime b = dataset.Fields(positions[static_cast<size_t>(section.overlapEnd)]).AsDateTime();
      if (!ctps::OverlapsPeriod(a, b, run.periodStart, run.periodEnd)) continue;
    }
    for (size_t column : section.writeOrder) SetValue(section.columns[column].param, ColumnText(section, column, dataset));
    RepPrintSection(section.detailBand);
  }
}

std::string TxeloORAtualizaCart::ColumnText(const ctps::SectionDef& section, size_t column,
                                            TDataSet& dataset) const {
  const auto& positions = run_->positions[static_cast<size_t>(section.number)];
  const TField& field = dataset.Fields(positions[column]);
  switch (section.columns[column].rule) {
    case TextRule::Date10:
      // Text shorter than 10 characters, the empty text included, comes back whole.
      return field.AsString().substr(0, 10);
    case TextRule::Text:
      return field.AsString();
    case TextRule::DateValueOrEmpty:
      return field.IsNull() ? std::string() : FormatDateTime("dd/mm/yyyy", field.AsDateTime());
    case TextRule::Money:
      return Xelosfuncoes_u::nFormatStr(run_->moneyMask, Variant(field.AsFloat()));
    case TextRule::Percent:
      return FormatFloat("#0.0000", field.AsFloat());
    case TextRule::SalaryType:
      return ctps::SalaryTypeName(field.AsInteger());
    case TextRule::Workload:
      return Xelosfuncoes_u::FormatTime(field.AsInteger(), "0", "000");
  }
  // Reached only by a rule value outside the enumerators, as each case above returns.
  return field.AsString();
}
