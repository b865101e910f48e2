#include "host/render/pdf_sink.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>

#include "host/platform/platform.h"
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

// An inch is 72 points and 25.4 mm, so a 210 mm wide page comes to about 595.28 points.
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

// A piece's frames: a tag, the length of what follows, then that. A page
// built, a card (its texts, each a frame of its own) told as its first page
// opens.
constexpr char kPageFrame = 'P';
constexpr char kCardFrame = 'C';
constexpr char kTextFrame = 'T';

void WriteFrame(std::string& out, char tag, std::string_view body) {
  const auto length = static_cast<uint32_t>(body.size());
  out.push_back(tag);
  out.append(reinterpret_cast<const char*>(&length), sizeof length);
  out.append(body);
}

void WriteFrame(std::ostream& out, char tag, std::string_view body) {
  std::string frame;
  frame.reserve(body.size() + 8);
  WriteFrame(frame, tag, body);
  out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
}

// The body of the frame `bytes` begins with; `bytes` moves past it.
std::string_view ReadFrame(std::string_view& bytes) {
  uint32_t length = 0;
  if (bytes.size() < 1 + sizeof length) throw Exception("Registro de impressão truncado.");
  std::memcpy(&length, bytes.data() + 1, sizeof length);
  if (bytes.size() - 1 - sizeof length < length) throw Exception("Registro de impressão truncado.");
  const std::string_view body = bytes.substr(1 + sizeof length, length);
  bytes.remove_prefix(1 + sizeof length + length);
  return body;
}

}  // namespace

int DefaultRenderThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown, and the lower bound turns that
  // into 1; 16 cores give 8.
  return static_cast<int>(std::clamp(cores, 1u, 8u));
}

// Leaves out_ null, which is how BeginDocument knows it must open the file itself.
PdfSink::PdfSink(std::string path, std::string title, PdfOptions options)
    : path_(std::move(path)), title_(std::move(title)), options_(options) {}

PdfSink::PdfSink(std::ostream& out, std::string shownPath, std::string title, PdfOptions options)
    : path_(std::move(shownPath)), title_(std::move(title)), options_(options), out_(&out) {}

PdfSink::~PdfSink() {
  // An exception leaving a destructor would end the program, so it stops here. After a normal
  // EndDocument file_ is already null and this call does nothing.
  try {
    EndDocument(report::RunEnd::Completed, "");
  } catch (const std::exception&) {
    // Nobody is left to tell; the host that drops a sink has its own error.
  }
}

double PdfSink::X(double mm) const { return Pt(mm); }
// PDF measures up from the foot of the page, the engine down from its top: on a 297 mm page, 25 mm
// from the top becomes 272 mm from the foot, about 771 points.
double PdfSink::Y(double mm) const { return Pt(page_.heightMm - mm); }

// The index is shared by faces_, fonts_ and fontIds_. A family with no separate bold face has one
// entry, so bold text falls back to index 0.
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
    ownFile_ = std::make_unique<std::ofstream>(platform::Utf8Path(path_), std::ios::binary | std::ios::trunc);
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
  // With no band on the page yet, a closing note starts from the top margin.
  bottomMm_ = page_.marginTopMm;
}

void PdfSink::SubmitPage() {
  pageOpen_ = false;
  std::unique_ptr<pdf::PageDrawing> drawing = std::move(drawing_);
  if (builder_ != nullptr) {
    const std::string built = builder_->BuildPage(*drawing);
    WriteFrame(*pieceOut_, kPageFrame, built);
    return;
  }
  document_->AddPage(std::move(*drawing));
}

std::unique_ptr<report::BandSink> PdfSink::NewPiece(std::ostream& out) const {
  if (!document_) return nullptr;
  auto piece = std::make_unique<PdfSink>(out, path_, title_, options_);
  piece->page_ = page_;
  piece->family_ = family_;
  piece->faces_ = faces_;
  piece->pieceOut_ = &out;
  piece->builder_ = document_.get();
  return piece;
}

void PdfSink::WritePiece(std::string_view bytes, int /*pagesBefore*/) {
  if (!document_) return;
  while (!bytes.empty()) {
    const char tag = bytes[0];
    std::string_view body = ReadFrame(bytes);
    if (tag == kPageFrame) {
      if (pageOpen_) SubmitPage();
      if (nextCard_) {
        nextCard_->firstPage = document_->PageCount();
        cards_.Add(*nextCard_);
        nextCard_.reset();
      }
      document_->AddBuiltPage(std::string(body));
    } else {
      report::CardStart card;
      for (std::string* text : {&card.registration, &card.employee, &card.company, &card.periodStart,
                                &card.periodEnd})
        *text = std::string(ReadFrame(body));
      BeginCard(card);
    }
  }
}

void PdfSink::BeginCard(const report::CardStart& card) {
  if (builder_ != nullptr) {
    // Told with the card's first page, after the page before it ends.
    pieceCard_ = card;
    return;
  }
  std::string title = card.registration;
  if (!title.empty() && !card.employee.empty()) title += " - ";
  title += card.employee;
  nextCard_ = pdf::CardMark{.title = std::move(title), .company = card.company};
  if (!card.company.empty() && std::find(companies_.begin(), companies_.end(), card.company) == companies_.end())
    companies_.push_back(card.company);
  if (period_.empty()) period_ = PeriodText(card.periodStart, card.periodEnd);
}

void PdfSink::BeginPage(int /*page*/, int /*physicalPage*/) {
  if (!document_ && builder_ == nullptr) return;
  // A page never ended still goes out, on its own sheet.
  if (pageOpen_) SubmitPage();
  OpenPage();
  if (pieceCard_) {
    std::string frame;
    for (const std::string* text : {&pieceCard_->registration, &pieceCard_->employee, &pieceCard_->company,
                                    &pieceCard_->periodStart, &pieceCard_->periodEnd})
      WriteFrame(frame, kTextFrame, *text);
    WriteFrame(*pieceOut_, kCardFrame, frame);
    pieceCard_.reset();
  }
  if (nextCard_) {
    nextCard_->firstPage = document_->PageCount();
    cards_.Add(*nextCard_);
    nextCard_.reset();
  }
}

void PdfSink::Band(const report::PrintedBand& printed) {
  if ((!document_ && builder_ == nullptr) || printed.band == nullptr) return;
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
  if (!document_ && builder_ == nullptr) return;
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
