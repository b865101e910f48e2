// Section 11: the termination of a contract dismissed before the emission
// date — cause, notice type, notice dates and day counts.
#include "host/data/Nutildb.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/sysutils.h"
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/run_state.h"

std::string TxeloORAtualizaCart::DescribeNoticeType(int64_t code) {
  switch (code) {
    case 0: return "";
    case 1: return "Trabalhado";
    case 2: return "Indenizado";
    case 3: return "Ausência/Dispensa";
    case 4: return "Trabalhado Parcial";
    default: return "Outros";
  }
}

bool TxeloORAtualizaCart::PrintsTermination() const {
  // An empty dismissal date reads as the zero date and so passes.
  const TDataSet& main = *run_->main;
  const int at = run_->dismissalPosition;
  const TDateTime dismissal = (at >= 0 ? main.Fields(at) : main.FieldByName("DataDem")).AsDateTime();
  return dismissal < Report()->GetParams().Param("pDataEmissao").GetAsDate() && IsSectionSelected(11);
}

void TxeloORAtualizaCart::PrintTermination() {
  if (!PrintsTermination()) return;
  ctps::RunState& run = *run_;

  auto& slot = run.slots[11];
  const std::vector<Variant> codes{Variant(run.company), Variant(run.contract)};
  if (!slot)
    slot = Nutildb::ExecutarSQL("Rescisao14", codes, true, true, -1, "", nullptr, true);
  else
    Nutildb::RefreshSQL(slot.get(), codes, true);
  TDataSet& rows = *slot;
  if (rows.IsEmpty()) {
    PrintSectionTitle("Rescisão");
    return;
  }
  RepPrintSection(ctps::band::kTerminationHeader);
  for (; !rows.Eof(); rows.Next()) {
    const std::string cause = rows.FieldByName("CODIGOCAUSA").AsString();
    if (SameText(Trim(rows.FieldByName("TIPOAFASTCAGED").AsString()), "32"))
      SetValue("C1", cause + " - Dispensa");
    else
      SetValue("C1", cause + " - " + rows.FieldByName("DESCRCAUSA").AsString());
    const int64_t noticeType = rows.FieldByName("AVISOPREVIO").AsInteger();
    SetValue("C2", DescribeNoticeType(noticeType));
    const TField& noticeDate = rows.FieldByName("DATAAVPREVIO");
    SetValue("C3", noticeDate.AsString());
    const TField& daysWorked = rows.FieldByName("DIASAVISOTRAB");
    SetValue("C4", daysWorked.AsString());
    const TField& daysIndemnified = rows.FieldByName("DIASAVINDEN");
    const TField& daysFurther = rows.FieldByName("DIASAVREAV");
    SetValue("C5", daysFurther.AsInteger() > 0 ? daysFurther.AsString() : daysIndemnified.AsString());
    SetValue("C6", "");
    // Without a notice date there is no end to count to: counting from the
    // zero date would print a day of 1900 on the work card.
    if (noticeType != 3 && !noticeDate.IsNull() && !Trim(noticeDate.AsString()).empty()) {
      const int64_t days = daysIndemnified.AsInteger() + daysFurther.AsInteger() + daysWorked.AsInteger() +
                           (rows.FieldByName("INICIOCONTAGEM").AsString() == "1" ? -1 : 0);
      SetValue("C6", DateToStr(DateOf(noticeDate.AsDateTime() + static_cast<double>(days))));
    }
    RepPrintSection(ctps::band::kTerminationRow);
  }
}
