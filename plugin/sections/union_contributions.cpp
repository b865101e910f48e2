// Section 4: union contributions by competence month and guide type, from
// the union values of the period and then from the union-guide rows of the
// contract's terminations.
#include <cstdint>
#include <string>

#include "host/data/Nutildb.h"
#include "host/payroll/Xelosfuncoes_u.h"
#include "host/sysutils/format_float.h"
#include "plugin/bands.h"
#include "plugin/xeloORAtualizacaoCTPS.h"
#include "plugin/run/run_state.h"
#include "plugin/run/section_procedure.h"
#include "plugin/sections/union_queries.h"

namespace {

const ctps::SectionDef& UnionSection() {
  static const ctps::SectionDef def = ctps::Section({
      .number = 4,
      .headerBand = ctps::band::kUnionContributionHeader,
      .detailBand = ctps::band::kUnionContributionRow,
      .caption = "Valores Sindicais",
      // Keyed on the competence month from its opening, so every contract
      // gets the same period restriction.
      .keyFieldNames = "pcCompet",
      .resolvePositions = false,
  });
  return def;
}

TDateTime FirstOfMonth(TDateTime d) {
  int year = 0, month = 0, day = 0;
  DecodeDate(d, year, month, day);
  return EncodeDate(year, month, 1);
}

const char* const kAmountParams[] = {"C2", "C3", "C4", "C5", "C6"};

// Whether guide type t has an amount column and is one of `guideTypes`.
bool IsListedType(const std::string& guideTypes, int64_t t) {
  return t >= 1 && t <= 5 && Xelosfuncoes_u::BitLigado(guideTypes, static_cast<int>(t));
}

// Whether PrintUnionContributions prints a line for `rows`, whose guide type
// is `type`: it does exactly when one of them places an amount, as every row
// belongs to a line and a line prints when any of its rows placed one.
// Leaves `rows` at its end.
bool PrintsALine(TDataSet& rows, TField& type, const std::string& guideTypes) {
  for (rows.First(); !rows.Eof(); rows.Next())
    if (IsListedType(guideTypes, type.AsInteger())) return true;
  return false;
}

}  // namespace

void TxeloORAtualizaCart::PrintUnionSection() {
  ctps::RunState& run = *run_;
  const ctps::SectionDef& section = UnionSection();
  TDataSet* unionValues = FetchSectionRows(section, run.unionValuesSql);
  if (unionValues == nullptr) return;
  TnClientDataSet& unionView = Nutildb::CDS(unionValues);

  // Without union values in the period the guide rows decide what opens the
  // section (below), so that a card never says "nothing recorded" above a
  // line of contributions.
  const bool unionRows = !unionValues->IsEmpty();
  if (unionRows) RepPrintSection(section.headerBand);

  const std::string guideTypes = Report()->GetParams().GetValues("pTipoGRCSCHeck");
  FTipoGRCS = ";" + guideTypes + ";";
  if (guideTypes.empty() || FTipoGRCS == "; ;") FTipoGRCS = ";1;2;3;4;5;";

  PrintUnionContributions(unionValues);
  unionView.SetIndexFieldNames("pcCompet");

  // Step 9 runs also when the guide rows fail. On that path the error in
  // flight is the one to report, so a second one from here is dropped.
  struct KeyAgainOnFailure {
    TnClientDataSet& view;
    bool done = false;
    ~KeyAgainOnFailure() {
      if (done) return;
      try {
        view.SetIndexFieldNames("pcCompet");
      } catch (...) {
      }
    }
  } keyAgain{unionView};

  const std::vector<Variant> codes{Variant(run.company), Variant(run.contract)};
  if (!run.unionGuide) {
    const std::string sql = ctps::FormatQueryText(Nutildb::PegarSQL("GRCS02"), ctps::kTerminationMonthExpression);
    run.unionGuide = Nutildb::ExecutarSQL(sql, codes, true, true, -1, "", nullptr, true);
    run.guideTypePosition = run.unionGuide->FieldByName("gcTipoGRCS").Index();
    run.guideCompetencePosition = run.unionGuide->FieldByName("pcCompet").Index();
  } else {
    Nutildb::RefreshSQL(run.unionGuide.get(), codes, true);
  }

  // The guide rows carry no key list, so an edit never moves a row and the
  // walk sees each row once; a deletion makes the following row current.
  TDataSet& guide = *run.unionGuide;
  guide.First();
  while (!guide.Eof()) {
    TField& competence = guide.Fields(run.guideCompetencePosition);
    const TDateTime month = FirstOfMonth(competence.AsDateTime());
    if (unionView.FindKey({Variant::FromDate(month)})) {
      guide.Delete();
      continue;
    }
    guide.Edit();
    TField& type = guide.Fields(run.guideTypePosition);
    if (type.AsInteger() == 2)
      type.SetAsInteger(3);
    else if (type.AsInteger() == 3)
      type.SetAsInteger(2);
    competence.SetAsDateTime(month);
    guide.Post();
    guide.Next();
  }

  if (!unionRows) {
    if (PrintsALine(guide, guide.Fields(run.guideTypePosition), FTipoGRCS))
      Report()->RepPrintSection(section.headerBand);
    else
      PrintSectionTitle(section.caption);
  }
  PrintUnionContributions(&guide);
  keyAgain.done = true;
  unionView.SetIndexFieldNames("pcCompet");
}

void TxeloORAtualizaCart::PrintUnionContributions(TDataSet* dataset) {
  std::string lastCompetence;
  bool continuation = false;
  // Whether the line being gathered has placed an amount: a line is printed
  // when any of its rows placed one, so a last row of a type that is not
  // listed never drops the amounts gathered before it.
  bool linePlaced = false;
  TField& type = dataset->FieldByName("gcTipoGRCS");
  TField& amount = dataset->FieldByName("sumValorContrib");
  TField& unionName = dataset->FieldByName("sNomeSind");
  TField& competence = dataset->FieldByName("pcCompet");

  // The current row's competence as text, read once per row: it decides
  // both whether the row continues the line before and whether its month
  // is printed.
  std::string rowCompetence;
  // Whether each guide type is listed, read from the list once per type
  // (0 unread, 1 listed, 2 not).
  std::uint8_t listed[6] = {};
  const auto isListed = [&](int64_t t) {
    if (t < 1 || t > 5) return false;
    std::uint8_t& known = listed[t];
    if (known == 0) known = IsListedType(FTipoGRCS, t) ? 1 : 2;
    return known == 1;
  };
  dataset->First();
  if (!dataset->Eof()) rowCompetence = competence.AsString();
  while (!dataset->Eof()) {
    const int64_t t = type.AsInteger();
    SetValue("C7", unionName.AsString());
    if (continuation) {
      SetValue("C1", Xelosfuncoes_u::nFormatStr(FMascCompet, Variant::FromDate(competence.AsDateTime())));
    } else {
      for (const char* param : {"C1", "C2", "C3", "C4", "C5", "C6"}) SetValue(param, "");
      linePlaced = false;
      if (rowCompetence != lastCompetence) {
        SetValue("C1", Xelosfuncoes_u::nFormatStr(FMascCompet, Variant::FromDate(competence.AsDateTime())));
        lastCompetence = rowCompetence;
      } else {
        SetValue("C1", " ");
      }
    }
    if (isListed(t)) {
      SetValue(kAmountParams[t - 1], FormatFloat("#,##0.00", amount.AsFloat()));
      linePlaced = true;
    }
    dataset->Next();
    if (!dataset->Eof()) rowCompetence = competence.AsString();
    continuation = !dataset->Eof() && rowCompetence == lastCompetence && type.AsInteger() != t;
    if (linePlaced && !continuation) RepPrintSection(ctps::band::kUnionContributionRow);
  }
}
