/*
 * Turns the bands placed by the report engine into a PDF. BeginDocument sets up the fonts, opens
 * the output and reserves the shared object numbers. Bands are then recorded in drawing_, which
 * SubmitPage hands to the pipeline, whose callbacks compress the content and write it through
 * WritePage. EndDocument completes the pages before the fonts and the page tree, since both depend
 * on what the pages used. A null file_ means no document is under way, and makes the page calls
 * and EndDocument return at once.
 */
#include "host/render/pdf_sink.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "host/render/pdf/page_pipeline.h"
#include "host/render/pdf/pdf_deflate.h"
#include "host/render/pdf/pdf_file.h"
#include "host/render/pdf/pdf_fonts.h"
#include "host/render/pdf/pdf_numbers.h"
#include "host/render/pdf/pdf_objects.h"
#include "host/render/pdf/pdf_page.h"
#include "host/render/run_end_note.h"
#include "host/sysutils/sysutils.h"
#include "host/typeset/font_family.h"
#include "host/typeset/shaping.h"
#include "host/typeset/text_measure.h"

namespace nrw::render {

namespace {

// Thin enough for a form's frames, thick enough to survive a fax.
constexpr double kLineWidthPt = 0.5;
constexpr double kShadeGrey = 0.9;
constexpr double kNoteSizePt = 9;
constexpr const char* kWriteFailed = "erro de gravação (disco cheio, sem permissão ou pasta inexistente)";

// An inch is 72 points and 25.4 mm, so a 210 mm wide page comes to about 595.28 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

double Pt(double mm) { return mm * kPointsPerMm; }

// The explicit option wins, then the environment variable, then the clock. The variable counts
// only when the whole of it parses as a number that is not negative: "12x" or "-1" falls through
// to the current time.
std::time_t CreationTime(const PdfOptions& options) {
  if (options.creationTime) return *options.creationTime;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    if (end != nullptr && *end == '\0' && seconds >= 0) return static_cast<std::time_t>(seconds);
  }
  return std::time(nullptr);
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
  // The pipeline's callbacks use file_ and the fonts, so it is dropped before either of them is
  // replaced.
  pipeline_.reset();
  file_.reset();
  page_ = page;
  pageOpen_ = false;
  pageIds_.clear();
  pagesSubmitted_ = 0;

  family_ = typeset::FontFamily::Find(page.fontFamily);
  faces_ = {&family_->Regular()};
  // The addresses are compared, so a family that returns one face for both weights gets a single
  // font in the document.
  if (&family_->Bold() != &family_->Regular()) faces_.push_back(&family_->Bold());
  fonts_.clear();
  for (const typeset::Face* face : faces_)
    fonts_.push_back(std::make_unique<pdf::PdfFont>(face->HbFace(), face->PostScriptName()));

  // The second condition covers a sink used again: out_ then still points to the previous file of
  // its own, which must be opened anew. A caller's stream is left as it is.
  if (out_ == nullptr || ownFile_ != nullptr) {
    ownFile_ = std::make_unique<std::ofstream>(path_, std::ios::binary | std::ios::trunc);
    out_ = ownFile_.get();
  }
  if (!*out_) throw Exception("Não foi possível criar o arquivo PDF \"" + path_ + "\": " + kWriteFailed + ".");
  file_ = std::make_unique<pdf::PdfFile>(*out_);
  // Numbers are reserved now and the objects written by WriteDocumentEnd, because each page names
  // its parent long before the list of pages is complete.
  catalogId_ = file_->NewObject();
  pagesId_ = file_->NewObject();
  infoId_ = file_->NewObject();
  resourcesId_ = file_->NewObject();
  fontIds_.clear();
  for (size_t i = 0; i < fonts_.size(); ++i) fontIds_.push_back(file_->NewObject());

  std::vector<pdf::PdfFont*> fonts;
  for (const auto& font : fonts_) fonts.push_back(font.get());
  // The first callback turns a drawing into compressed content and may run on a worker thread; the
  // second appends the result to the file. Both capture this, so the pipeline must not outlive the
  // sink.
  pipeline_ = std::make_unique<pdf::PagePipeline>(
      options_.renderThreads,
      [this, fonts](const pdf::PageDrawing& drawing) {
        // The engine measured these texts through the same shared cache,
        // so most runs are found there already shaped.
        const pdf::ShapeText shape = [this](int font, std::string_view text) {
          return typeset::ShapeCache::Shared().Shape(*faces_[static_cast<size_t>(font)], text);
        };
        return pdf::Deflate(pdf::BuildContent(drawing, fonts, shape));
      },
      [this](std::string& content) { WritePage(content); });
  if (file_->Failed())
    throw Exception("Não foi possível criar o arquivo PDF \"" + path_ + "\": " + kWriteFailed + ".");
}

void PdfSink::OpenPage() {
  drawing_ = std::make_unique<pdf::PageDrawing>();
  drawing_->LineWidth(kLineWidthPt);
  pageOpen_ = true;
  // With no band on the page yet, a closing note starts from the top margin.
  bottomMm_ = page_.marginTopMm;
}

void PdfSink::SubmitPage() {
  // The page's state is settled before Submit, which can throw: EndDocument then neither submits
  // the moved drawing again nor adds a blank page.
  pageOpen_ = false;
  ++pagesSubmitted_;
  std::unique_ptr<pdf::PageDrawing> drawing = std::move(drawing_);
  pipeline_->Submit(std::move(*drawing));
}

// Writes the content stream, then the page object that refers to it. The page states no size or
// resources of its own, as it inherits both from the page tree node. The order of pageIds_ becomes
// the order of the pages in the document.
void PdfSink::WritePage(std::string& content) {
  const int contents = file_->NewObject();
  file_->WriteStream(contents, "", content);
  const int page = file_->NewObject();
  std::string body = "<< /Type /Page /Parent ";
  pdf::AppendInteger(body, pagesId_);
  body += " 0 R /Contents ";
  pdf::AppendInteger(body, contents);
  body += " 0 R >>";
  file_->WriteObject(page, body);
  pageIds_.push_back(page);
  if (file_->Failed())
    throw Exception("Erro ao gravar a página do arquivo PDF \"" + path_ + "\": " + kWriteFailed + ".");
}

void PdfSink::BeginPage(int /*page*/, int /*physicalPage*/) {
  if (!file_) return;
  // A page never ended still goes out, on its own sheet.
  if (pageOpen_) SubmitPage();
  OpenPage();
}

void PdfSink::Band(const report::PrintedBand& printed) {
  if (!file_ || printed.band == nullptr) return;
  if (!pageOpen_) OpenPage();
  bottomMm_ = std::max(bottomMm_, printed.topMm + printed.heightMm);
  const report::BandDef& band = *printed.band;
  pdf::PageDrawing& drawing = *drawing_;
  const double left = X(page_.marginLeftMm);
  const double contentWidth = Pt(page_.widthMm - page_.marginLeftMm - page_.marginRightMm);
  const double foot = Y(printed.topMm + printed.heightMm);

  // Later marks cover earlier ones in a PDF, so the shading goes down before the frames and the
  // text.
  if (band.shade) drawing.FillRect(left, foot, contentWidth, Pt(printed.heightMm), kShadeGrey);
  const size_t count = std::min(band.cells.size(), printed.cells.size());
  for (size_t i = 0; i < count; ++i) {
    const report::CellDef& def = band.cells[i];
    const report::PrintedCell& cell = printed.cells[i];
    if (cell.widthMm <= 0) continue;
    // StrokeRect is given the lower left corner, hence the cell's foot and not its top. A cell
    // with no height on this piece of the band gets no frame.
    if (def.box && cell.heightMm > 0)
      drawing.StrokeRect(X(cell.xMm), Y(cell.topMm + cell.heightMm), Pt(cell.widthMm), Pt(cell.heightMm));
    for (const report::PlacedLine& line : cell.lines)
      drawing.Text(FontIndex(def.bold), def.fontSizePt, X(line.xMm), Y(line.baselineMm), line.text);
  }
  // The rule is the band's foot, on the page of its last piece.
  if (band.lineBelow && printed.lastPiece) drawing.Line(left, foot, left + contentWidth, foot);
}

void PdfSink::Progress(int /*done*/, int /*total*/) {}

void PdfSink::EndPage(int /*page*/, int /*physicalPage*/) {
  if (!file_) return;
  if (!pageOpen_) OpenPage();
  SubmitPage();
}

// The note below the last band, in lines that fit the content width, as
// many as fit above the bottom margin.
void PdfSink::DrawNote(const std::string& note) {
  constexpr double kNoteMm = 8;
  // On a 297 mm page with a 12 mm bottom margin, a last band ending at 277 mm still gets its note,
  // and one ending at 278 mm does not.
  if (!pageOpen_ || bottomMm_ + kNoteMm > page_.heightMm - page_.marginBottomMm) return;
  const typeset::TextMeasure measure(family_);
  const typeset::TextStyle style{.bold = true, .sizePt = kNoteSizePt};
  std::vector<typeset::LineSpan> lines;
  measure.Wrap(note, style, page_.widthMm - page_.marginLeftMm - page_.marginRightMm, lines);
  double top = bottomMm_ + 2;
  for (const typeset::LineSpan& line : lines) {
    if (top + measure.LineHeightMm(style) > page_.heightMm - page_.marginBottomMm) break;
    drawing_->Text(FontIndex(true), kNoteSizePt, X(page_.marginLeftMm), Y(top + measure.AscentMm(style)),
                   std::string_view(note).substr(line.begin, line.length));
    top += measure.LineHeightMm(style);
  }
}

void PdfSink::EndDocument(report::RunEnd end, const std::string& message) {
  if (!file_) return;
  std::string reason;
  try {
    // A run that stopped early says so, so the pages printed never pass for
    // a whole report: in the document's properties, and below the last band
    // when the page under way has room (a page that ended gets no sheet of
    // its own for it).
    const std::string note = RunEndNote(end, message);
    if (!note.empty()) DrawNote(note);
    // A document needs a page: a run that printed nothing gets a blank one.
    if (!pageOpen_ && pagesSubmitted_ == 0) OpenPage();
    if (pageOpen_) SubmitPage();
    // Finish must come before WriteDocumentEnd: pageIds_ has to be complete, and the fonts have to
    // know which text was shaped with them.
    pipeline_->Finish();
    WriteDocumentEnd(note);
  } catch (const std::exception& e) {
    // The reason is kept and thrown only at the end, so that the stream is flushed and closed
    // after a failure too.
    reason = dynamic_cast<const Exception*>(&e) != nullptr ? static_cast<const Exception&>(e).Message() : e.what();
  }
  // Clearing file_ also turns a second EndDocument, such as the destructor's, into a no-op.
  pipeline_.reset();
  file_.reset();
  drawing_.reset();
  // The stream's buffer holds the document's tail until flushed, and a file
  // of its own is written out only by its close.
  out_->flush();
  if (ownFile_ != nullptr) ownFile_->close();
  // A failed flush or close shows in the stream's state, and out_ is the same object as ownFile_
  // when the sink opened the file. A stream failure replaces any earlier reason.
  if (out_->fail()) reason = kWriteFailed;
  if (!reason.empty()) throw Exception("Erro ao fechar o arquivo PDF \"" + path_ + "\": " + reason + ".");
}

void PdfSink::WriteDocumentEnd(const std::string& subject) {
  std::string resources = "<< /Font <<";
  for (size_t i = 0; i < fonts_.size(); ++i) {
    // A font that no text used is left out, so a report without bold text embeds no bold face.
    if (!fonts_[i]->Used()) continue;
    fonts_[i]->Write(*file_, fontIds_[i]);
    resources += " /F";
    pdf::AppendInteger(resources, static_cast<int64_t>(i));
    resources.push_back(' ');
    pdf::AppendInteger(resources, fontIds_[i]);
    resources += " 0 R";
  }
  resources += " >> /ProcSet [/PDF /Text] >>";
  file_->WriteObject(resourcesId_, resources);

  std::string pages = "<< /Type /Pages /Count ";
  pdf::AppendInteger(pages, static_cast<int64_t>(pageIds_.size()));
  // The size and the resources stand once on this node, and all pages inherit them.
  pages += " /MediaBox [0 0 ";
  pdf::AppendNumber(pages, Pt(page_.widthMm));
  pages.push_back(' ');
  pdf::AppendNumber(pages, Pt(page_.heightMm));
  pages += "] /Resources ";
  pdf::AppendInteger(pages, resourcesId_);
  pages += " 0 R /Kids [";
  for (const int id : pageIds_) {
    pdf::AppendInteger(pages, id);
    pages += " 0 R ";
  }
  pages += "] >>";
  file_->WriteObject(pagesId_, pages);

  std::string info = "<< /Title " + pdf::TextString(title_) + " /Producer (ctps-report) /CreationDate " +
                     pdf::DateString(CreationTime(options_));
  if (!subject.empty()) info += " /Subject " + pdf::TextString(subject);
  info += " >>";
  file_->WriteObject(infoId_, info);

  std::string catalog = "<< /Type /Catalog /Pages ";
  pdf::AppendInteger(catalog, pagesId_);
  catalog += " 0 R >>";
  file_->WriteObject(catalogId_, catalog);
  file_->Finish(catalogId_, infoId_);
}

}  // namespace nrw::render
