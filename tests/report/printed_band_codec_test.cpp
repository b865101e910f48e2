// A printed band written as bytes and read back is the same band, field for
// field, whichever definition of the layout it prints; bytes cut short and
// a line that is not a piece of its cell's text are refused.
#include <gtest/gtest.h>

#include <string>

#include "host/report/split/printed_band_codec.h"
#include "support/exception_message.h"

namespace {

using nrw::report::ByteReader;
using nrw::report::ByteWriter;
using nrw::report::Layout;
using nrw::report::PlacedLine;
using nrw::report::PrintedBand;
using nrw::report::PrintedCell;

Layout TwoBandLayout() {
  Layout layout;
  layout.bands[8].number = 8;
  layout.bands[10].number = 10;
  layout.pageHeader.number = 0;
  layout.pageFooter.number = 0;
  layout.hasPageHeader = layout.hasPageFooter = true;
  return layout;
}

// Every field with a value of its own, lines in two cells (one empty cell).
PrintedBand FullBand(const Layout& layout, const nrw::report::BandDef* definition) {
  PrintedBand band;
  band.band = definition;
  band.number = 10;
  band.page = 2;
  band.physicalPage = 17;
  band.topMm = 33.25;
  band.heightMm = 4.2;
  band.pageHeaderOrFooter = definition == &layout.pageHeader || definition == &layout.pageFooter;
  band.piece = 3;
  band.lastPiece = false;
  band.continuation = true;
  band.outputValues = {"Rescisão", "", "1.234,56", "linha\ncom quebra"};
  band.cellTexts = {"a", "", "ção"};
  band.cells.resize(3);
  band.cells[0] = {1.5, 2.5, 40, 8.5, "primeira linha segunda", {}};
  band.cells[0].lines = {{std::string_view(band.cells[0].text).substr(0, 14), 1.5, 2.5, 5.1, 30.2},
                         {std::string_view(band.cells[0].text).substr(15), 1.75, 6.0, 8.6, 20.4}};
  band.cells[2] = {50, 2, 10, 4, "x", {}};
  band.cells[2].lines = {{std::string_view(band.cells[2].text), 51, 2, 3.5, 1.9}};
  return band;
}

void ExpectSame(const PrintedBand& a, const PrintedBand& b) {
  EXPECT_EQ(a.band, b.band);
  EXPECT_EQ(a.number, b.number);
  EXPECT_EQ(a.page, b.page);
  EXPECT_EQ(a.physicalPage, b.physicalPage);
  EXPECT_EQ(a.topMm, b.topMm);
  EXPECT_EQ(a.heightMm, b.heightMm);
  EXPECT_EQ(a.pageHeaderOrFooter, b.pageHeaderOrFooter);
  EXPECT_EQ(a.piece, b.piece);
  EXPECT_EQ(a.lastPiece, b.lastPiece);
  EXPECT_EQ(a.continuation, b.continuation);
  EXPECT_EQ(a.outputValues, b.outputValues);
  EXPECT_EQ(a.cellTexts, b.cellTexts);
  ASSERT_EQ(a.cells.size(), b.cells.size());
  for (size_t i = 0; i < a.cells.size(); ++i) {
    const PrintedCell& x = a.cells[i];
    const PrintedCell& y = b.cells[i];
    EXPECT_EQ(x.xMm, y.xMm);
    EXPECT_EQ(x.topMm, y.topMm);
    EXPECT_EQ(x.widthMm, y.widthMm);
    EXPECT_EQ(x.heightMm, y.heightMm);
    EXPECT_EQ(x.text, y.text);
    ASSERT_EQ(x.lines.size(), y.lines.size()) << "cell " << i;
    for (size_t j = 0; j < x.lines.size(); ++j) {
      const PlacedLine& p = x.lines[j];
      const PlacedLine& q = y.lines[j];
      EXPECT_EQ(p.text, q.text);
      // The line read back points into its own cell's text.
      EXPECT_GE(q.text.data(), y.text.data());
      EXPECT_LE(q.text.data() + q.text.size(), y.text.data() + y.text.size());
      EXPECT_EQ(p.xMm, q.xMm);
      EXPECT_EQ(p.topMm, q.topMm);
      EXPECT_EQ(p.baselineMm, q.baselineMm);
      EXPECT_EQ(p.widthMm, q.widthMm);
    }
  }
}

TEST(PrintedBandCodec, EveryFieldComesBackForEveryKindOfBand) {
  const Layout writer = TwoBandLayout();
  // The reader's layout is a copy: the definitions are found again in it.
  const Layout reader = writer;
  const std::pair<const nrw::report::BandDef*, const nrw::report::BandDef*> kinds[] = {
      {writer.Find(10), reader.Find(10)},
      {&writer.pageHeader, &reader.pageHeader},
      {&writer.pageFooter, &reader.pageFooter}};
  std::string bytes;
  ByteWriter out(bytes);
  for (const auto& [written, read] : kinds) WritePrintedBand(out, FullBand(writer, written), writer);
  ByteReader in(bytes);
  // One band object for all, as the replay reuses one: what a longer band
  // left behind must not show through.
  PrintedBand back;
  for (const auto& [written, read] : kinds) {
    ReadPrintedBand(in, reader, back);
    PrintedBand expected = FullBand(writer, written);
    expected.band = read;
    ExpectSame(expected, back);
  }
  EXPECT_TRUE(in.AtEnd());
}

TEST(PrintedBandCodec, RefusesCutBytesAndLinesOutsideTheirCell) {
  const Layout layout = TwoBandLayout();
  std::string bytes;
  ByteWriter out(bytes);
  WritePrintedBand(out, FullBand(layout, layout.Find(10)), layout);
  for (const size_t cut : {size_t{0}, size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
    ByteReader in(std::string_view(bytes).substr(0, cut));
    PrintedBand band;
    EXPECT_EXCEPTION_MESSAGE(ReadPrintedBand(in, layout, band), "Registro de impressão truncado.");
  }
  Layout without = layout;
  without.bands.erase(10);
  ByteReader in(bytes);
  PrintedBand band;
  EXPECT_EXCEPTION_MESSAGE(ReadPrintedBand(in, without, band), "Banda 10 não existe no layout do relatório.");

  PrintedBand stray = FullBand(layout, layout.Find(10));
  static const std::string elsewhere = "texto de outro lugar";
  stray.cells[0].lines[0].text = elsewhere;
  std::string ignored;
  ByteWriter sink(ignored);
  EXPECT_EXCEPTION_MESSAGE(WritePrintedBand(sink, stray, layout), "Linha posta fora do texto da sua célula.");
}

}  // namespace
