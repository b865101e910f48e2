// Slices recorded into spools and replayed into one sink: pages numbered
// through the slices, progress counted over all the cards with their total,
// and a card a stopped slice left unfinished left out.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "host/report/split/spool_sink.h"
#include <filesystem>

namespace {

using nrw::report::Layout;
using nrw::report::PrintedBand;

// What the replay hands its sink, a line a call.
class LogSink : public nrw::report::BandSink {
 public:
  void BeginPage(int page, int physical) override { log += "page " + Pair(page, physical); }
  void Band(const PrintedBand& band) override {
    log += "band " + std::to_string(band.band->number) + " " + std::to_string(band.page) + " " +
           std::to_string(band.physicalPage) + " " + band.outputValues.at(0) + "\n";
  }
  void EndPage(int page, int physical) override { log += "end page " + Pair(page, physical); }
  void Progress(int done, int total) override { log += "progress " + Pair(done, total); }
  void BeginCard(const nrw::report::CardStart& card) override { log += "card " + card.registration + "\n"; }
  void Notice(const std::string& text) override { log += "notice " + text + "\n"; }
  void EndDocument(nrw::report::RunEnd, const std::string&) override {}
  static std::string Pair(int a, int b) { return std::to_string(a) + " " + std::to_string(b) + "\n"; }
  std::string log;
};

// The log as bytes, in pieces a slice makes on its own: each call a line to
// its stream, a piece written back as it is; notices stay with the sink.
class StreamLogSink : public nrw::report::BandSink {
 public:
  explicit StreamLogSink(std::ostream& out) : out_(out) {}
  void BeginPage(int page, int physical) override { out_ << "page " << page << " " << physical << "\n"; }
  void Band(const PrintedBand& band) override { out_ << "band " << band.outputValues.at(0) << "\n"; }
  void EndPage(int page, int) override { out_ << "end page " << page << "\n"; }
  void Progress(int done, int total) override { out_ << "progress " << done << " " << total << "\n"; }
  void Notice(const std::string& text) override { out_ << "notice " << text << "\n"; }
  void EndDocument(nrw::report::RunEnd, const std::string&) override {}
  std::unique_ptr<nrw::report::BandSink> NewPiece(std::ostream& out) const override {
    return std::make_unique<StreamLogSink>(out);
  }
  void WritePiece(std::string_view bytes, int pagesBefore) override { out_ << "[" << pagesBefore << "]" << bytes; }

 private:
  std::ostream& out_;
};

// One card per page: its page, a band 8, the page's end, its progress.
void PrintCards(nrw::report::SpoolSink& sink, const Layout& layout, int cards, int sliceTotal, bool unfinished) {
  PrintedBand band;
  band.band = layout.Find(8);
  band.number = 8;
  for (int card = 1; card <= cards; ++card) {
    sink.BeginPage(1, card);
    band.page = 1;
    band.physicalPage = card;
    band.outputValues = {"card " + std::to_string(card)};
    sink.Band(band);
    sink.EndPage(1, card);
    sink.Progress(card, sliceTotal);
  }
  if (unfinished) {
    sink.BeginPage(1, cards + 1);
    sink.Band(band);
  }
}

TEST(SpoolReplay, NumbersPagesAndProgressThroughTheSlicesAndDropsAnUnfinishedCard) {
  Layout layout;
  layout.bands[8].number = 8;
  // Tiny chunks and no memory: records cross many chunks and the file.
  const std::string folder = std::filesystem::temp_directory_path().string();
  nrw::report::Spool first(folder, 0), second(folder, 0);
  nrw::report::SpoolSink a(first, 16), b(second, 16);
  a.SetLayout(&layout);
  b.SetLayout(&layout);
  PrintCards(a, layout, 2, 2, false);
  PrintCards(b, layout, 2, 3, true);
  a.Close();
  b.Close();

  LogSink out;
  nrw::report::SpoolReplay replay(out, layout, 5);
  replay.Replay(first, 0);
  replay.Flush();
  replay.Replay(second, 2);
  replay.Drop();
  std::string expected;
  for (int card = 1; card <= 4; ++card) {
    const std::string n = std::to_string(card);
    const std::string own = std::to_string(card > 2 ? card - 2 : card);
    expected += "page 1 " + n + "\n";
    expected += "band 8 1 " + n + " card " + own + "\n";
    expected += "end page 1 " + n + "\n";
    expected += "progress " + n + " 5\n";
  }
  EXPECT_EQ(out.log, expected);
  EXPECT_EQ(replay.Cards(), 4);
  EXPECT_EQ(replay.Pages(), 4);
}

// A slice's run prints its lookback first: those cards are left out, up to
// the first page of the slice's own first card, whose start (told before
// the last lookback card's page ends and its notice comes, as the engine
// tells them) is kept; the pages and progress recorded count from there.
TEST(SpoolReplay, ALookbackIsLeftOutAndTheOwnCardsCountFromTheirFirstPage) {
  Layout layout;
  layout.bands[8].number = 8;
  const std::string folder = std::filesystem::temp_directory_path().string();
  nrw::report::Spool spool(folder, 1 << 20);
  nrw::report::SpoolSink sink(spool, 16);
  sink.SetLayout(&layout);
  sink.LeaveOut(2);
  PrintedBand band;
  band.band = layout.Find(8);
  band.number = 8;
  // Cards 1 and 2 (the lookback, card 2 of two pages) and 3 and 4 (the
  // slice's own), each card's last page ending once the next card began.
  int physical = 0;
  for (int card = 1; card <= 4; ++card) {
    const int pages = card == 2 ? 2 : 1;
    nrw::report::CardStart start;
    start.registration = std::to_string(card);
    sink.BeginCard(start);
    if (card > 1) {
      sink.EndPage(card == 3 ? 2 : 1, physical);
      sink.Notice("about card " + std::to_string(card - 1));
    }
    for (int page = 1; page <= pages; ++page) {
      if (page > 1) sink.EndPage(page - 1, physical);
      sink.BeginPage(page, ++physical);
      band.page = page;
      band.physicalPage = physical;
      band.outputValues = {"card " + std::to_string(card)};
      sink.Band(band);
    }
    sink.Progress(card, 4);
  }
  sink.EndPage(1, physical);
  sink.Notice("about card 4");
  sink.Close();

  LogSink out;
  nrw::report::SpoolReplay replay(out, layout, 12);
  replay.Replay(spool, 7);
  replay.Flush();
  EXPECT_EQ(out.log,
            "card 3\npage 1 1\nband 8 1 1 card 3\nprogress 8 12\n"
            "card 4\nend page 1 1\nnotice about card 3\npage 1 2\nband 8 1 2 card 4\nprogress 9 12\n"
            "end page 1 2\nnotice about card 4\n");
  EXPECT_EQ(replay.Cards(), 2);
  EXPECT_EQ(replay.Pages(), 2);
}

// Slices that format their own output: their bytes go out as they were
// written, with the pages of the slices before; their progress counted
// over the run from the cards before them, their notices in their place,
// and the card the last left unfinished dropped.
TEST(SpoolReplay, PiecesTheSlicesFormattedGoOutWholeCardByCard) {
  Layout layout;
  layout.bands[8].number = 8;
  const std::string folder = std::filesystem::temp_directory_path().string();
  std::ostringstream written;
  StreamLogSink real(written);
  nrw::report::Spool first(folder, 0), second(folder, 0);
  nrw::report::SpoolSink a(first, 16), b(second, 16);
  ASSERT_TRUE(a.FormatFor(real, 0, 9));
  ASSERT_TRUE(b.FormatFor(real, 5, 9));
  PrintedBand band;
  band.band = layout.Find(8);
  // The first slice's card of two pages, the second's cards of one.
  a.BeginPage(1, 1);
  a.EndPage(1, 1);
  a.BeginPage(2, 2);
  a.Progress(1, 1);
  a.EndPage(2, 2);
  a.Close();
  for (int card = 1; card <= 3; ++card) {
    b.BeginPage(1, card);
    band.outputValues = {"card " + std::to_string(card)};
    b.Band(band);
    if (card == 2) b.Notice("about card 2");
    b.EndPage(1, card);
    if (card < 3) b.Progress(card, 3);
  }
  b.Close();

  nrw::report::SpoolReplay replay(real, layout, 9);
  replay.Replay(first, 0);
  replay.Flush();
  replay.Replay(second, 5);
  replay.Drop();
  EXPECT_EQ(written.str(),
            "[0]page 1 1\nend page 1\npage 2 2\nprogress 1 9\n[0]end page 2\n"
            "[2]page 1 1\nband card 1\nend page 1\nprogress 6 9\n"
            "[2]page 1 2\nband card 2\nnotice about card 2\n[2]end page 1\nprogress 7 9\n");
  EXPECT_EQ(replay.Cards(), 3);
  EXPECT_EQ(replay.Pages(), 4);
}

// A sink that draws on the page under way at the end (a PDF's note of a
// stopped run) is handed that page of the last whole card, its bands as
// calls, when the slice stopped after it: the piece had not finished it.
TEST(SpoolReplay, AStoppedSliceHandsTheSinkThatDrawsOnItThePageUnderWay) {
  class DrawingLogSink : public StreamLogSink {
   public:
    using StreamLogSink::StreamLogSink;
    bool DrawsOnThePageUnderWay() const override { return true; }
  };
  Layout layout;
  layout.bands[8].number = 8;
  const std::string folder = std::filesystem::temp_directory_path().string();
  std::ostringstream written;
  DrawingLogSink real(written);
  nrw::report::Spool spool(folder, 0);
  nrw::report::SpoolSink sink(spool, 16);
  sink.SetLayout(&layout);
  ASSERT_TRUE(sink.FormatFor(real, 0, 2));
  PrintedBand band;
  band.band = layout.Find(8);
  band.number = 8;
  const auto print = [&](const std::string& value) {
    band.outputValues = {value};
    sink.Band(band);
  };
  sink.BeginPage(1, 1);
  print("card 1");
  sink.Progress(1, 2);
  print("foot of card 1");
  sink.EndPage(1, 1);
  sink.BeginPage(1, 2);
  print("card 2");
  sink.Close();

  nrw::report::SpoolReplay replay(real, layout, 2);
  replay.Replay(spool, 0);
  replay.Drop();
  EXPECT_EQ(written.str(), "[0]page 1 1\nband card 1\nprogress 1 2\npage 1 1\nband card 1\n");
}

}  // namespace
