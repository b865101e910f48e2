#include "host/render/html_sink.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>

#include "host/platform/platform.h"
#include "host/render/run_end_note.h"
#include "host/report/engine/printable_text.h"
#include "host/sysutils/sysutils.h"
#include "host/typeset/bidi_order.h"
#include "host/typeset/font_lookup.h"

namespace nrw::render {

namespace {

// Numbers go through to_chars, never the stream: the stream may carry a
// locale that writes decimal commas or groups thousands.
std::string Number(double value) {
  char buffer[32];
  const double rounded = std::round(value * 100) / 100;
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded);
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::string Mm(double mm) { return Number(mm) + "mm"; }

// What a piece (HtmlSink::NewPiece) marks: a sheet number (its digits
// between kSheet and kEnd), a line of the table of contents (between
// kContents and kEnd), a page opened and one closed. No page holds a
// control character: the texts are printable (PrintableText).
constexpr char kSheet = '\x01';
constexpr char kContents = '\x02';
constexpr char kEnd = '\x03';
constexpr char kOpened = '\x04';
constexpr char kClosed = '\x05';

std::string Escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// A font family as a quoted CSS string. Quotes, backslashes and angle
// brackets are dropped: no family is named with them, and any of them could
// end the string or the style element.
std::string CssFamily(std::string_view family) {
  std::string quoted = "\"";
  for (const char c : family) {
    if (c != '"' && c != '\\' && c != '<' && c != '>') quoted += c;
  }
  return quoted + "\"";
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (left > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    encoded += kDigits[(group >> 18) & 63];
    encoded += kDigits[(group >> 12) & 63];
    encoded += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    encoded += left > 2 ? kDigits[group & 63] : '=';
  }
  return encoded;
}

// The family's faces as the page's own fonts, so that the browser draws
// with the faces the engine measured, installed or not: each whole font
// file in the head, as a streamed file must name its fonts before its first
// page. A face of a collection (.ttc) other than its first is left to the
// browser's own lookup: a data URL cannot pick a face of a collection. So
// is a family not installed here: a run never gets so far with one (the
// engine measures with it first), and the sink alone draws nothing with it.
std::string FontFaces(const std::string& family) {
  typeset::FontFiles files;
  try {
    files = typeset::LookUpFontFiles(family);
  } catch (const Exception&) {
    return {};
  }
  std::string faces;
  const auto add = [&](const std::string& path, unsigned index, int weight) {
    if (path.empty() || index != 0) return;
    std::ifstream in(platform::Utf8Path(path), std::ios::binary);
    std::ostringstream read;
    if (in) read << in.rdbuf();
    const std::string bytes = read.str();
    if (in.bad() || bytes.empty()) throw Exception("Não foi possível ler a fonte \"" + path + "\".");
    faces += "@font-face { font-family: " + CssFamily(family) + "; font-weight: " + std::to_string(weight) +
             "; src: url(\"data:font/ttf;base64," + Base64(bytes) + "\") format(\"truetype\"); }\n";
  };
  add(files.regular, files.regularIndex, 400);
  add(files.bold.empty() ? files.regular : files.bold, files.bold.empty() ? files.regularIndex : files.boldIndex,
      700);
  return faces;
}

bool IsA4Portrait(const report::PageDef& page) {
  return std::abs(page.widthMm - 210) < 0.05 && std::abs(page.heightMm - 297) < 0.05;
}

}  // namespace

HtmlSink::HtmlSink(std::ostream& out, std::string title) : out_(out), title_(std::move(title)) {}

void HtmlSink::BeginDocument(const report::PageDef& page) {
  page_ = page;
  begun_ = true;
  pageOpen_ = false;
  const double contentWidth = page.widthMm - page.marginLeftMm - page.marginRightMm;
  const double contentHeight = page.heightMm - page.marginTopMm - page.marginBottomMm;
  const std::string margins = Mm(page.marginTopMm) + " " + Mm(page.marginRightMm) + " " +
                              Mm(page.marginBottomMm) + " " + Mm(page.marginLeftMm);
  const std::string size =
      IsA4Portrait(page) ? std::string("A4") : Mm(page.widthMm) + " " + Mm(page.heightMm);

  // On screen a page box is the whole sheet, its margins as padding; on
  // paper @page gives the margins and the box is only the printable area.
  // Either way the bands are placed from the printable area's corner.
  out_ << "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<title>" << Escaped(report::PrintableLine(title_)) << "</title>\n<style>\n"
       << FontFaces(page.fontFamily) << "@page { size: " << size << "; margin: " << margins << "; }\n"
       << "html { background: #8a8a8a; }\n"
       << "body { margin: 0; padding: 1px 0; color: #000; font-family: "
       << CssFamily(page.fontFamily) << ", " << CssFamily(typeset::kFallbackFamily) << ", sans-serif; }\n"
       << ".page { position: relative; box-sizing: content-box; width: " << Mm(contentWidth)
       << "; height: " << Mm(contentHeight) << "; padding: " << margins
       << "; margin: 6mm auto; background: #fff; box-shadow: 0 0 2mm rgba(0, 0, 0, 0.4);"
       << " break-after: page; page-break-after: always; }\n"
       << ".page:last-of-type { break-after: auto; page-break-after: auto; }\n"
       << ".run-end { width: " << Mm(contentWidth) << "; margin: 0 auto 6mm; font-weight: bold; }\n"
       << ".area { position: relative; width: 100%; height: 100%; }\n"
       << ".band { position: absolute; left: 0; width: 100%; }\n"
       << ".shade { background: #e6e6e6; print-color-adjust: exact;"
       << " -webkit-print-color-adjust: exact; }\n"
       << ".rule { box-sizing: border-box; border-bottom: 0.5pt solid #000; }\n"
       << ".cell { position: absolute; box-sizing: border-box; }\n"
       // Each line where the engine placed it: its box's top, from which a
       // line of the font's own height puts the baseline where the engine did.
       << ".cell span { position: absolute; white-space: pre; line-height: normal; }\n"
       << ".box { border: 0.5pt solid #000; }\n"
       << ".b { font-weight: bold; }\n"
       << ".toc, .toc-link { width: " << Mm(contentWidth) << "; margin: 6mm auto; padding: 0 " << Mm(page.marginLeftMm)
       << "; background: #fff; }\n"
       << "@media print {\n"
       << "  html { background: none; }\n  body { padding: 0; }\n"
       << "  .page { width: auto; padding: 0; margin: 0; box-shadow: none; }\n"
       // The contents are for the screen: on paper the sheets are the PDF's.
       << "  .toc, .toc-link { display: none; }\n"
       << "}\n</style>\n</head>\n<body>\n"
       << kContentsLink << "\n";
}

void HtmlSink::BeginCard(const report::CardStart& card) {
  std::string text = card.registration;
  if (!text.empty() && !card.employee.empty()) text += " - ";
  text += card.employee;
  if (!card.company.empty()) text += " (" + card.company + ")";
  nextCard_ = report::PrintableLine(text);
}

std::unique_ptr<report::BandSink> HtmlSink::NewPiece(std::ostream& out) const {
  auto piece = std::make_unique<HtmlSink>(out, title_);
  piece->page_ = page_;
  piece->begun_ = begun_;
  piece->piece_ = true;
  return piece;
}

void HtmlSink::WritePiece(std::string_view bytes, int pagesBefore) {
  if (!begun_) return;
  // The sheet's number the piece marked, counted over the whole output.
  const auto sheetAt = [&bytes, pagesBefore](size_t& at) {
    const size_t end = bytes.find(kEnd, at);
    int local = 0;
    std::from_chars(bytes.data() + at, bytes.data() + end, local);
    at = end + 1;
    return std::to_string(pagesBefore + local);
  };
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t mark = bytes.find_first_of("\x01\x02\x04\x05", at);
    out_ << bytes.substr(at, mark == std::string_view::npos ? std::string_view::npos : mark - at);
    if (mark == std::string_view::npos) break;
    at = mark + 1;
    switch (bytes[mark]) {
      case kSheet: out_ << sheetAt(at); break;
      case kContents:
        while (bytes[at] != kEnd) {
          const size_t next = bytes.find_first_of("\x01\x03", at);
          contents_.append(bytes.substr(at, next - at));
          at = next;
          if (bytes[at] == kSheet) {
            ++at;
            contents_ += sheetAt(at);
          }
        }
        ++at;
        break;
      case kOpened: pageOpen_ = true; break;
      case kClosed: pageOpen_ = false; break;
    }
  }
  ThrowOnStreamError();
}

void HtmlSink::BeginPage(int page, int physicalPage) {
  if (!begun_) return;
  if (pageOpen_) ClosePage();
  OpenPage(page, physicalPage);
}

void HtmlSink::OpenPage(int page, int physicalPage) {
  // A piece's sheets count from its first: WritePiece numbers them.
  const std::string sheet =
      piece_ ? kSheet + std::to_string(physicalPage) + kEnd : std::to_string(physicalPage);
  if (piece_) out_ << kOpened;
  out_ << "<section class=\"page\" data-page=\"" << std::to_string(page) << "\" data-sheet=\"" << sheet << "\"";
  if (nextCard_) {
    out_ << " id=\"" << kCardAnchor << sheet << "\"";
    const std::string line =
        "<li><a href=\"#" + std::string(kCardAnchor) + sheet + "\">" + Escaped(*nextCard_) + "</a></li>\n";
    if (piece_)
      out_ << kContents << line << kEnd;
    else
      contents_ += line;
    nextCard_.reset();
  }
  out_ << "><div class=\"area\">\n";
  pageOpen_ = true;
}

void HtmlSink::ClosePage() {
  out_ << "</div></section>\n";
  if (piece_) out_ << kClosed;
  pageOpen_ = false;
}

void HtmlSink::Band(const report::PrintedBand& printed) {
  if (!begun_ || printed.band == nullptr) return;
  if (!pageOpen_) OpenPage(printed.page, printed.physicalPage);
  const report::BandDef& band = *printed.band;

  std::string classes = "band";
  if (band.shade) classes += " shade";
  // A rule belongs to the band's foot, on the page of its last piece.
  if (band.lineBelow && printed.lastPiece) classes += " rule";
  if (printed.continuation) classes += " continuation";
  out_ << "<div class=\"" << classes << "\" data-band=\"" << std::to_string(band.number)
       << "\" style=\"top: " << Mm(printed.topMm - page_.marginTopMm)
       << "; height: " << Mm(printed.heightMm) << "\">";

  const size_t count = std::min(band.cells.size(), printed.cells.size());
  for (size_t i = 0; i < count; ++i) {
    const report::CellDef& cell = band.cells[i];
    const report::PrintedCell& placed = printed.cells[i];
    if (placed.widthMm <= 0 || (placed.heightMm <= 0 && placed.lines.empty())) continue;
    std::string cellClasses = "cell";
    if (cell.box) cellClasses += " box";
    if (cell.bold) cellClasses += " b";
    out_ << "<div class=\"" << cellClasses << "\" style=\"left: " << Mm(placed.xMm - page_.marginLeftMm)
         << "; top: " << Mm(placed.topMm - printed.topMm) << "; width: " << Mm(placed.widthMm)
         << "; height: " << Mm(placed.heightMm) << "; font-size: " << Number(cell.fontSizePt) << "pt\">";
    // The text stays in logical order: the browser orders Hebrew and Arabic
    // itself. A line of a paragraph that runs right to left says so, so
    // that the browser orders it as the PDF does.
    const typeset::BidiText bidi(placed.text);
    for (const report::PlacedLine& line : placed.lines) {
      const bool rightToLeft =
          bidi.RightToLeftParagraph(static_cast<uint32_t>(line.text.data() - placed.text.data()));
      out_ << "<span" << (rightToLeft ? " dir=\"rtl\"" : "") << " style=\"left: " << Mm(line.xMm - placed.xMm)
           << "; top: " << Mm(line.topMm - placed.topMm) << "\">" << Escaped(line.text) << "</span>";
    }
    out_ << "</div>";
  }
  out_ << "</div>\n";
}

void HtmlSink::EndPage(int page, int physicalPage) {
  if (!begun_) return;
  // A page the engine ended without printing on it is still a sheet.
  if (!pageOpen_) OpenPage(page, physicalPage);
  ClosePage();
  out_.flush();
  ThrowOnStreamError();
}

void HtmlSink::Progress(int /*done*/, int /*total*/) {}

void HtmlSink::EndDocument(report::RunEnd end, const std::string& message) {
  if (!begun_) return;
  if (pageOpen_) ClosePage();
  // A run that stopped early says so after its last page, on screen and on
  // paper, so the pages printed never pass for a whole report.
  if (end != report::RunEnd::Completed) {
    out_ << "<p class=\"run-end\" role=\"alert\">" << Escaped(RunEndNote(end, message)) << "</p>\n";
  }
  out_ << kContentsOpen << "\n";
  if (contents_.empty())
    out_ << kNoContents << "\n";
  else
    out_ << "<ol>\n" << contents_ << "</ol>\n";
  out_ << "</nav>\n</body>\n</html>\n";
  contents_.clear();
  out_.flush();
  begun_ = false;
  ThrowOnStreamError();
}

void HtmlSink::ThrowOnStreamError() const {
  if (!out_) throw Exception("Erro ao gravar o arquivo HTML: a gravação falhou.");
}

}  // namespace nrw::render
