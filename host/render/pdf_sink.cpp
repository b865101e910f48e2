#include "host/render/pdf_sink.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "host/render/run_end_note.h"
#include "host/sysutils/sysutils.h"

namespace nrw::render {

namespace {

// Thin enough for a form's frames, thick enough to survive a fax.
constexpr double kLineWidthPt = 0.5;
constexpr double kShadeGrey = 0.9;

constexpr double kPointsPerMm = 72.0 / 25.4;

double Pt(double mm) { return mm * kPointsPerMm; }

std::string StatusText(cairo_status_t status) {
  switch (status) {
    case CAIRO_STATUS_WRITE_ERROR:
      return "erro de gravação (disco cheio, sem permissão ou pasta inexistente)";
    case CAIRO_STATUS_NO_MEMORY:
      return "memória insuficiente";
    case CAIRO_STATUS_FILE_NOT_FOUND:
      return "arquivo não encontrado";
    case CAIRO_STATUS_INVALID_SIZE:
      return "tamanho de página inválido";
    default:
      return cairo_status_to_string(status);
  }
}

// cairo's sink for the document's bytes; a failed write puts the surface in
// error, which every later call and the finish report.
cairo_status_t WriteToStream(void* closure, const unsigned char* data, unsigned int length) {
  auto& out = *static_cast<std::ostream*>(closure);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  return out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

struct PdfSink::Cairo {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoContext* pango = nullptr;

  Cairo() = default;
  Cairo(const Cairo&) = delete;
  Cairo& operator=(const Cairo&) = delete;
  ~Cairo() {
    if (pango != nullptr) g_object_unref(pango);
    if (cr != nullptr) cairo_destroy(cr);
    // Destroying the last reference finishes the surface, so even a sink
    // dropped without EndDocument leaves a readable file.
    if (surface != nullptr) cairo_surface_destroy(surface);
  }

  cairo_status_t Status() const {
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS || cr == nullptr) return status;
    return cairo_status(cr);
  }
};

struct PdfSink::Style {
  PangoLayout* layout = nullptr;

  Style() = default;
  Style(const Style&) = delete;
  Style& operator=(const Style&) = delete;
  ~Style() {
    if (layout != nullptr) g_object_unref(layout);
  }
};

PdfSink::PdfSink(std::string path, std::string title)
    : path_(std::move(path)), title_(std::move(title)) {}

PdfSink::PdfSink(std::ostream& out, std::string shownPath, std::string title)
    : path_(std::move(shownPath)), title_(std::move(title)), out_(&out) {}

PdfSink::~PdfSink() {
  // The layouts belong to the pango context held by cairo_.
  styles_.clear();
}

void PdfSink::BeginDocument(const report::PageDef& page) {
  styles_.clear();
  cairo_.reset();
  page_ = page;
  pageOpen_ = false;

  if (out_ == nullptr || ownFile_ != nullptr) {
    ownFile_ = std::make_unique<std::ofstream>(path_, std::ios::binary | std::ios::trunc);
    out_ = ownFile_.get();
  }
  auto cairo = std::make_unique<Cairo>();
  cairo->surface = cairo_pdf_surface_create_for_stream(WriteToStream, out_, Pt(page.widthMm), Pt(page.heightMm));
  const cairo_status_t status = *out_ ? cairo_surface_status(cairo->surface) : CAIRO_STATUS_WRITE_ERROR;
  if (status != CAIRO_STATUS_SUCCESS) {
    throw Exception("Não foi possível criar o arquivo PDF \"" + path_ +
                    "\": " + StatusText(status) + ".");
  }
  cairo_pdf_surface_set_metadata(cairo->surface, CAIRO_PDF_METADATA_TITLE, title_.c_str());
  cairo->cr = cairo_create(cairo->surface);

  cairo->pango = pango_cairo_create_context(cairo->cr);
  // Glyphs where the font puts them, as the engine measured them: pango
  // would otherwise round every position to a whole point, and a line of
  // figures would come out wider than the engine placed it.
  pango_context_set_round_glyph_positions(cairo->pango, FALSE);
  // Unhinted metrics: a PDF is printed and zoomed, so glyph advances must
  // be the font's own, not rounded to some screen's pixels.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(cairo->pango, options);
  cairo_font_options_destroy(options);

  cairo_set_line_width(cairo->cr, kLineWidthPt);
  cairo_ = std::move(cairo);
  ThrowOnError("iniciar o documento");
}

void PdfSink::BeginPage(int /*page*/, int /*physicalPage*/) {
  if (!cairo_) return;
  if (pageOpen_) {
    // The previous page was never ended; it still goes out, on its own sheet.
    cairo_show_page(cairo_->cr);
  }
  pageOpen_ = true;
  bottomMm_ = page_.marginTopMm;
}

PdfSink::Style& PdfSink::StyleFor(bool bold, double sizePt) {
  const auto key = std::make_pair(bold, static_cast<int>(std::lround(sizePt * 10)));
  auto found = styles_.find(key);
  if (found != styles_.end()) return *found->second;

  auto style = std::make_unique<Style>();
  style->layout = pango_layout_new(cairo_->pango);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, page_.fontFamily.c_str());
  pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // Absolute size in user units, which are points here: pango's own point
  // sizes assume a 96 dpi screen.
  pango_font_description_set_absolute_size(font, key.second / 10.0 * PANGO_SCALE);
  pango_layout_set_font_description(style->layout, font);
  pango_font_description_free(font);
  pango_layout_set_single_paragraph_mode(style->layout, TRUE);
  pango_layout_set_auto_dir(style->layout, FALSE);

  return *styles_.emplace(key, std::move(style)).first->second;
}

void PdfSink::DrawCell(const report::CellDef& cell, const report::PrintedCell& placed) {
  if (placed.widthMm <= 0) return;
  cairo_t* cr = cairo_->cr;
  if (cell.box && placed.heightMm > 0) {
    cairo_rectangle(cr, Pt(placed.xMm), Pt(placed.topMm), Pt(placed.widthMm), Pt(placed.heightMm));
    cairo_stroke(cr);
  }
  if (placed.lines.empty()) return;
  // One pango line per line the engine placed, standing on its baseline:
  // the engine measured and broke the text, so pango neither wraps nor
  // shortens it.
  PangoLayout* layout = StyleFor(cell.bold, cell.fontSizePt).layout;
  pango_layout_set_width(layout, -1);
  pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
  for (const report::PlacedLine& line : placed.lines) {
    pango_layout_set_text(layout, line.text.data(), static_cast<int>(line.text.size()));
    cairo_move_to(cr, Pt(line.xMm), Pt(line.baselineMm));
    pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(layout, 0));
  }
}

void PdfSink::Band(const report::PrintedBand& printed) {
  if (!cairo_ || printed.band == nullptr) return;
  pageOpen_ = true;
  bottomMm_ = std::max(bottomMm_, printed.topMm + printed.heightMm);
  const report::BandDef& band = *printed.band;
  cairo_t* cr = cairo_->cr;
  const double left = Pt(page_.marginLeftMm);
  const double contentWidth = Pt(page_.widthMm - page_.marginLeftMm - page_.marginRightMm);

  if (band.shade) {
    cairo_set_source_rgb(cr, kShadeGrey, kShadeGrey, kShadeGrey);
    cairo_rectangle(cr, left, Pt(printed.topMm), contentWidth, Pt(printed.heightMm));
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
  }
  const size_t count = std::min(band.cells.size(), printed.cells.size());
  for (size_t i = 0; i < count; ++i) DrawCell(band.cells[i], printed.cells[i]);
  // The rule is the band's foot, on the page of its last piece.
  if (band.lineBelow && printed.lastPiece) {
    const double foot = Pt(printed.topMm + printed.heightMm);
    cairo_move_to(cr, left, foot);
    cairo_line_to(cr, left + contentWidth, foot);
    cairo_stroke(cr);
  }
}

void PdfSink::EndPage(int /*page*/, int /*physicalPage*/) {
  if (!cairo_) return;
  cairo_show_page(cairo_->cr);
  pageOpen_ = false;
  bottomMm_ = page_.marginTopMm;
  ThrowOnError("gravar a página");
}

void PdfSink::Progress(int /*done*/, int /*total*/) {}

void PdfSink::EndDocument(report::RunEnd end, const std::string& message) {
  if (!cairo_) return;
  if (end != report::RunEnd::Completed) {
    // A run that stopped early says so, so the pages printed never pass for
    // a whole report: in the document's properties, and below the last band
    // when the page under way has room (a page that ended gets no sheet of
    // its own for it).
    const std::string note = RunEndNote(end, message);
    cairo_pdf_surface_set_metadata(cairo_->surface, CAIRO_PDF_METADATA_SUBJECT, note.c_str());
    constexpr double kNoteMm = 8;
    if (pageOpen_ && bottomMm_ + kNoteMm <= page_.heightMm - page_.marginBottomMm) {
      PangoLayout* layout = StyleFor(true, 9).layout;
      pango_layout_set_width(
          layout, static_cast<int>(Pt(page_.widthMm - page_.marginLeftMm - page_.marginRightMm) * PANGO_SCALE));
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      pango_layout_set_text(layout, note.data(), static_cast<int>(note.size()));
      cairo_move_to(cairo_->cr, Pt(page_.marginLeftMm), Pt(bottomMm_ + 2));
      pango_cairo_show_layout(cairo_->cr, layout);
    }
  }
  if (pageOpen_) cairo_show_page(cairo_->cr);
  pageOpen_ = false;
  styles_.clear();
  cairo_surface_finish(cairo_->surface);
  cairo_status_t status = cairo_->Status();
  cairo_.reset();
  // The stream's buffer holds the document's tail until flushed, and a file
  // of its own is written out only by its close.
  out_->flush();
  if (ownFile_ != nullptr) ownFile_->close();
  if (status == CAIRO_STATUS_SUCCESS && out_->fail()) status = CAIRO_STATUS_WRITE_ERROR;
  if (status != CAIRO_STATUS_SUCCESS) {
    throw Exception("Erro ao fechar o arquivo PDF \"" + path_ + "\": " + StatusText(status) + ".");
  }
}

void PdfSink::ThrowOnError(const char* doing) const {
  const cairo_status_t status = cairo_->Status();
  if (status != CAIRO_STATUS_SUCCESS) {
    throw Exception("Erro ao " + std::string(doing) + " do arquivo PDF \"" + path_ +
                    "\": " + StatusText(status) + ".");
  }
}

std::unique_ptr<report::BandSink> MakePdfSink(std::ostream& out, const std::string& shownPath,
                                              const std::string& title) {
  return std::make_unique<PdfSink>(out, shownPath, title);
}

}  // namespace nrw::render
