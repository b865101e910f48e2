#include "host/render/pdf_sink.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <thread>

#include "host/render/pdf/pdf_document.h"
#include "host/render/pdf/pdf_fonts.h"
#include "host/render/pdf/pdf_page.h"
#include "host/render/run_end_note.h"
#include "host/sysutils/sysutils.h"
#include "host/typeset/bidi_order.h"
#include "host/typeset/font_family.h"
#include "host/typeset/text_measure.h"

namespace nrw::render {

namespace {

// Thin enough for a form's frames, thick enough to survive a fax.
constexpr double kLineWidthPt = 0.5;
constexpr double kShadeGrey = 0.9;
constexpr double kNoteSizePt = 9;

constexpr double kPointsPerMm = 72.0 / 25.4;

double Pt(double mm) { return mm * kPointsPerMm; }

// The period the cards cover, as the subject says it; empty when neither
// end is given.
std::string PeriodText(const std::string& start, const std::string& end) {
  const bool hasStart = !Trim(start).empty(), hasEnd = !Trim(end).empty();
  if (hasStart && hasEnd) return "Período de " + start + " a " + end;
  if (hasStart) return "Período a partir de " + start;
  if (hasEnd) return "Período até " + end;
  return "";
}

}  // namespace

int DefaultRenderThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 8u));
}

PdfSink::PdfSink(std::string path, std::string title, PdfOptions options)
    : path_(std::move(path)), title_(std::move(title)), options_(options) {}

PdfSink::PdfSink(std::ostream& out, std::string shownPath, std::string title, PdfOptions options)
    : path_(std::move(shownPath)), title_(std::move(title)), options_(options), out_(&out) {}

PdfSink::~PdfSink() {
  try {
    EndDocument(report::RunEnd::Completed, "");
  } catch (const std::exception&) {
    // Nobody is left to tell; the host that drops a sink has its own error.
  }
}

double PdfSink::X(double mm) const { return Pt(mm); }
double PdfSink::Y(double mm) const { return Pt(page_.heightMm - mm); }

int PdfSink::FontIndex(bool bold) const { return bold && faces_.size() > 1 ? 1 : 0; }

void PdfSink::BeginDocument(const report::PageDef& page) {
  document_.reset();
  page_ = page;
  pageOpen_ = false;

  family_ = typeset::FontFamily::Find(page.fontFamily);
  faces_ = {&family_->Regular()};
  if (&family_->Bold() != &family_->Regular()) faces_.push_back(&family_->Bold());
  for (const typeset::Face* face : faces_) pdf::CheckEmbeddable(*face);

  if (out_ == nullptr || ownFile_ != nullptr) {
    ownFile_ = std::make_unique<std::ofstream>(path_, std::ios::binary | std::ios::trunc);
    out_ = ownFile_.get();
  }
  const std::string cannotCreate =
      "Não foi possível criar o arquivo PDF \"" + path_ + "\": " + std::string(pdf::kWriteFailed) + ".";
  if (!*out_) throw Exception(cannotCreate);
  document_ = std::make_unique<pdf::PdfDocument>(*out_, path_, faces_,
                                                 pdf::PageSize{Pt(page_.widthMm), Pt(page_.heightMm)},
                                                 options_.renderThreads);
  if (document_->Failed()) throw Exception(cannotCreate);
}

void PdfSink::OpenPage() {
  drawing_ = std::make_unique<pdf::PageDrawing>();
  drawing_->LineWidth(kLineWidthPt);
  pageOpen_ = true;
  bottomMm_ = page_.marginTopMm;
}

void PdfSink::SubmitPage() {
  pageOpen_ = false;
  std::unique_ptr<pdf::PageDrawing> drawing = std::move(drawing_);
  document_->AddPage(std::move(*drawing));
}

void PdfSink::BeginCard(const report::CardStart& card) {
  std::string title = card.registration;
  if (!title.empty() && !card.employee.empty()) title += " - ";
  title += card.employee;
  nextCard_ = pdf::CardMark{.title = std::move(title), .company = card.company};
  if (!card.company.empty() && std::find(companies_.begin(), companies_.end(), card.company) == companies_.end())
    companies_.push_back(card.company);
  if (period_.empty()) period_ = PeriodText(card.periodStart, card.periodEnd);
}

void PdfSink::BeginPage(int /*page*/, int /*physicalPage*/) {
  if (!document_) return;
  // A page never ended still goes out, on its own sheet.
  if (pageOpen_) SubmitPage();
  OpenPage();
  if (nextCard_) {
    nextCard_->firstPage = document_->PageCount();
    cards_.push_back(std::move(*nextCard_));
    nextCard_.reset();
  }
}

void PdfSink::Band(const report::PrintedBand& printed) {
  if (!document_ || printed.band == nullptr) return;
  if (!pageOpen_) OpenPage();
  bottomMm_ = std::max(bottomMm_, printed.topMm + printed.heightMm);
  const report::BandDef& band = *printed.band;
  pdf::PageDrawing& drawing = *drawing_;
  const double left = X(page_.marginLeftMm);
  const double contentWidth = Pt(page_.widthMm - page_.marginLeftMm - page_.marginRightMm);
  const double foot = Y(printed.topMm + printed.heightMm);

  if (band.shade) drawing.FillRect(left, foot, contentWidth, Pt(printed.heightMm), kShadeGrey);
  const size_t count = std::min(band.cells.size(), printed.cells.size());
  for (size_t i = 0; i < count; ++i) {
    const report::CellDef& def = band.cells[i];
    const report::PrintedCell& cell = printed.cells[i];
    if (cell.widthMm <= 0) continue;
    if (def.box && cell.heightMm > 0)
      drawing.StrokeRect(X(cell.xMm), Y(cell.topMm + cell.heightMm), Pt(cell.widthMm), Pt(cell.heightMm));
    const typeset::BidiText bidi(cell.text);
    for (const report::PlacedLine& line : cell.lines)
      DrawLine(FontIndex(def.bold), def.fontSizePt, X(line.xMm), Y(line.baselineMm), bidi, cell.text, line.text);
  }
  // The rule is the band's foot, on the page of its last piece.
  if (band.lineBelow && printed.lastPiece) drawing.Line(left, foot, left + contentWidth, foot);
}

// Hebrew and Arabic are drawn right to left, in the order the whole
// paragraph gives each of its lines.
void PdfSink::DrawLine(int font, double sizePt, double x, double y, const typeset::BidiText& bidi,
                       std::string_view text, std::string_view line) {
  if (!bidi.Reorders()) {
    drawing_->Text(font, sizePt, x, y, line);
    return;
  }
  const auto begin = static_cast<uint32_t>(line.data() - text.data());
  bidi.VisualRuns(begin, static_cast<uint32_t>(line.size()), runs_);
  for (typeset::DirectionalRun& run : runs_) run.begin -= begin;
  drawing_->Text(font, sizePt, x, y, line, runs_);
}

void PdfSink::Progress(int /*done*/, int /*total*/) {}

void PdfSink::EndPage(int /*page*/, int /*physicalPage*/) {
  if (!document_) return;
  if (!pageOpen_) OpenPage();
  SubmitPage();
}

// The note below the last band, in lines that fit the content width, as
// many as fit above the bottom margin.
void PdfSink::DrawNote(const std::string& note) {
  constexpr double kNoteMm = 8;
  if (!pageOpen_ || bottomMm_ + kNoteMm > page_.heightMm - page_.marginBottomMm) return;
  const typeset::TextMeasure measure(family_);
  const typeset::TextStyle style{.bold = true, .sizePt = kNoteSizePt};
  std::vector<typeset::LineSpan> lines;
  measure.Wrap(note, style, page_.widthMm - page_.marginLeftMm - page_.marginRightMm, lines);
  double top = bottomMm_ + 2;
  const typeset::BidiText bidi(note);
  for (const typeset::LineSpan& line : lines) {
    if (top + measure.LineHeightMm(style) > page_.heightMm - page_.marginBottomMm) break;
    DrawLine(FontIndex(true), kNoteSizePt, X(page_.marginLeftMm), Y(top + measure.AscentMm(style)), bidi, note,
             std::string_view(note).substr(line.begin, line.length));
    top += measure.LineHeightMm(style);
  }
}

void PdfSink::EndDocument(report::RunEnd end, const std::string& message) {
  if (!document_) return;
  std::string reason;
  try {
    // A run that stopped early says so, so the pages printed never pass for
    // a whole report: in the document's properties (a key of its own,
    // pdf::kRunEndKey, which merge reads), and below the last band
    // when the page under way has room (a page that ended gets no sheet of
    // its own for it).
    const std::string note = RunEndNote(end, message);
    if (!note.empty()) DrawNote(note);
    // A document needs a page: a run that printed nothing gets a blank one.
    if (!pageOpen_ && document_->PageCount() == 0) OpenPage();
    if (pageOpen_) SubmitPage();
    std::string author;
    for (const std::string& company : companies_) (author.empty() ? author : author += "; ") += company;
    document_->Finish({.title = title_,
                       .author = author,
                       .subject = period_,
                       .keywords = options_.keywords,
                       .language = "pt-BR",
                       .runEnd = note,
                       .creationTime = options_.creationTime.value_or(std::time(nullptr))},
                      cards_);
  } catch (const std::exception& e) {
    reason = dynamic_cast<const Exception*>(&e) != nullptr ? static_cast<const Exception&>(e).Message() : e.what();
  }
  document_.reset();
  drawing_.reset();
  // The stream's buffer holds the document's tail until flushed, and a file
  // of its own is written out only by its close.
  out_->flush();
  if (ownFile_ != nullptr) ownFile_->close();
  if (out_->fail()) reason = pdf::kWriteFailed;
  if (reason.empty()) return;
  // A reason that is a message of its own already ends its sentence.
  if (reason.back() != '.') reason.push_back('.');
  throw Exception("Erro ao fechar o arquivo PDF \"" + path_ + "\": " + reason);
}

}  // namespace nrw::render
