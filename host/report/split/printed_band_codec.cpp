/*
 * Turns a printed band into a flat run of bytes and rebuilds it from them. The record carries no
 * field names or tags, so each read function must take the same fields, in the same order and
 * types, as its write function puts them. Pointers don't travel: the band's definition goes as a
 * kind and a number, looked up again in the reader's layout, and a placed line goes as an offset
 * and a size within its cell's text. Bounds are checked in the two ByteReader functions here,
 * through which every number and text is read.
 */
#include "host/report/split/printed_band_codec.h"

#include <cstring>

#include "host/sysutils/sysutils.h"

namespace nrw::report {

namespace {

// Which definition of the layout a band prints.
enum class BandKind : int32_t { Body, PageHeader, PageFooter };

void WriteTexts(ByteWriter& out, const std::vector<std::string>& texts) {
  out.Int(static_cast<int32_t>(texts.size()));
  for (const std::string& text : texts) out.Text(text);
}

// Resizing keeps the strings already there, so a band read repeatedly into the same object can
// reuse their buffers.
void ReadTexts(ByteReader& in, std::vector<std::string>& texts) {
  texts.resize(static_cast<size_t>(in.Int()));
  for (std::string& text : texts) text.assign(in.Text());
}

void WriteCell(ByteWriter& out, const PrintedCell& cell) {
  // A member added to either struct stops the build here until it travels too.
  const auto& [xMm, topMm, widthMm, heightMm, text, lines] = cell;
  out.Real(xMm);
  out.Real(topMm);
  out.Real(widthMm);
  out.Real(heightMm);
  out.Text(text);
  out.Int(static_cast<int32_t>(lines.size()));
  for (const PlacedLine& line : lines) {
    const auto& [lineText, lineX, lineTop, baseline, lineWidth] = line;
    const char* begin = text.data();
    // The line is a view, so its place is found by comparing addresses: for the text "Ana Silva"
    // and the line "Silva", offset 4 and size 5 are written. An equal string stored elsewhere is
    // refused.
    if (lineText.data() < begin || lineText.data() + lineText.size() > begin + text.size())
      throw Exception("Linha posta fora do texto da sua célula.");
    out.Int(static_cast<int32_t>(lineText.data() - begin));
    out.Int(static_cast<int32_t>(lineText.size()));
    out.Real(lineX);
    out.Real(lineTop);
    out.Real(baseline);
    out.Real(lineWidth);
  }
}

void ReadCell(ByteReader& in, PrintedCell& cell) {
  cell.xMm = in.Real();
  cell.topMm = in.Real();
  cell.widthMm = in.Real();
  cell.heightMm = in.Real();
  // The text must be complete before the lines are read, since each line becomes a view into this
  // very string; assigning it again later would leave them dangling.
  cell.text.assign(in.Text());
  cell.lines.resize(static_cast<size_t>(in.Int()));
  for (PlacedLine& line : cell.lines) {
    const auto offset = static_cast<size_t>(in.Int());
    const auto size = static_cast<size_t>(in.Int());
    // Subtracting avoids an overflow in offset + size. With 9 bytes of text and offset 4, size 5
    // passes and 6 raises; a negative number turns into a huge size_t and raises too.
    if (offset > cell.text.size() || size > cell.text.size() - offset) throw Exception("Registro de impressão truncado.");
    line.text = std::string_view(cell.text).substr(offset, size);
    line.xMm = in.Real();
    line.topMm = in.Real();
    line.baselineMm = in.Real();
    line.widthMm = in.Real();
  }
}

}  // namespace

std::string_view ByteReader::Text() {
  const auto size = static_cast<size_t>(static_cast<uint32_t>(Int()));
  // `at_` never passes the end of the input, so the subtraction can't wrap.
  if (size > in_.size() - at_) throw Exception("Registro de impressão truncado.");
  const std::string_view text = in_.substr(at_, size);
  at_ += size;
  return text;
}

void ByteReader::Raw(void* data, size_t size) {
  if (size > in_.size() - at_) throw Exception("Registro de impressão truncado.");
  // Copied rather than cast, because a number that follows a text may lie at any alignment.
  std::memcpy(data, in_.data() + at_, size);
  at_ += size;
}

void WritePrintedBand(ByteWriter& out, const PrintedBand& band, const Layout& layout) {
  // A member added to PrintedBand stops the build here until it travels too.
  const auto& [definition, number, page, physicalPage, topMm, heightMm, headerOrFooter, piece, lastPiece,
               continuation, outputNames, outputValues, cellTexts, cells] = band;
  // The names, like the definition, are the layout's: the reader finds them
  // in its own copy.
  (void)outputNames;
  // The page header and footer are recognised by address, so `band` must point into this same
  // `layout`; a copy of either would be written as a body band.
  const BandKind kind = definition == &layout.pageHeader   ? BandKind::PageHeader
                        : definition == &layout.pageFooter ? BandKind::PageFooter
                                                           : BandKind::Body;
  out.Int(static_cast<int32_t>(kind));
  out.Int(kind == BandKind::Body && definition != nullptr ? definition->number : 0);
  out.Int(number);
  out.Int(page);
  out.Int(physicalPage);
  out.Real(topMm);
  out.Real(heightMm);
  out.Int(headerOrFooter ? 1 : 0);
  out.Int(piece);
  out.Int(lastPiece ? 1 : 0);
  out.Int(continuation ? 1 : 0);
  WriteTexts(out, outputValues);
  WriteTexts(out, cellTexts);
  out.Int(static_cast<int32_t>(cells.size()));
  for (const PrintedCell& cell : cells) WriteCell(out, cell);
}

void ReadPrintedBand(ByteReader& in, const Layout& layout, PrintedBand& band) {
  const auto kind = static_cast<BandKind>(in.Int());
  // Read for a header or footer as well, where it is 0, to keep the reader in step with the
  // record.
  const int definition = in.Int();
  switch (kind) {
    case BandKind::PageHeader: band.band = &layout.pageHeader; break;
    case BandKind::PageFooter: band.band = &layout.pageFooter; break;
    default:
      band.band = layout.Find(definition);
      if (band.band == nullptr)
        throw Exception("Banda " + std::to_string(definition) + " não existe no layout do relatório.");
  }
  band.outputNames = &layout.outputs;
  band.number = in.Int();
  band.page = in.Int();
  band.physicalPage = in.Int();
  band.topMm = in.Real();
  band.heightMm = in.Real();
  band.pageHeaderOrFooter = in.Int() != 0;
  band.piece = in.Int();
  band.lastPiece = in.Int() != 0;
  band.continuation = in.Int() != 0;
  ReadTexts(in, band.outputValues);
  ReadTexts(in, band.cellTexts);
  // All cells are made before any is filled: growing the vector later could move a short text held
  // inside its string, and the lines pointing into it would dangle.
  band.cells.resize(static_cast<size_t>(in.Int()));
  for (PrintedCell& cell : band.cells) ReadCell(in, cell);
}

}  // namespace nrw::report
