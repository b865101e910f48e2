// The sink of one slice of a split run, and the replay of what it kept: a
// slice prints into a SpoolSink, which records every call it gets into a
// Spool; the host hands the slices' records, slice after slice, to the run's
// real sink through one SpoolReplay, which numbers the pages and the
// progress as one run printing every slice in turn would have.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "host/report/band_sink.h"
#include "host/report/layout.h"
#include "host/report/split/spool.h"

namespace nrw::report {

class SpoolSink : public BandSink {
 public:
  // Records into `spool`, which must outlive the sink, in chunks of about
  // `chunkBytes`.
  explicit SpoolSink(Spool& spool, std::size_t chunkBytes = 256 * 1024);

  // Records all but what the first `cards` cards print: the cards before
  // the slice's own, which its run prints first so that its own begin with
  // the output parameters as they leave them. Those cards' pages, bands,
  // notices and progress are left out, up to the first page of the card
  // after them; the pages and progress recorded are counted from there.
  // Before any call.
  void LeaveOut(int cards) {
    lookback_ = cardsLeft_ = cards;
    inLookback_ = cards > 0;
  }

  // Formats the slice's output itself, through a piece of `real`
  // (BandSink::NewPiece), when `real` makes pieces: the spool then holds
  // its bytes, with the card ends and notices between them. `cardsBefore`:
  // the run's cards before the slice's; `total`: the run's, for the
  // progress the piece tells. Returns false, recording calls as before,
  // when `real` makes none. Before any call.
  bool FormatFor(const BandSink& real, int cardsBefore, int total);
  // Records the calls, for a piece of `real` made from them on another
  // thread (BandSink::FormatsPiecesApart): the card's calls come as that
  // piece would have them (BandSink::PrintsPageFrames,
  // BandSink::ReadsPlacedCells). Before any call.
  void RecordFor(const BandSink& real) {
    printsPageFrames_ = real.PrintsPageFrames();
    readsPlacedCells_ = real.ReadsPlacedCells();
  }

  // The layout the bands' definitions point into (the report's own), known
  // once the report that prints into the sink is made; before any band.
  void SetLayout(const Layout* layout) { layout_ = layout; }
  // As the real sink FormatFor or RecordFor named.
  bool PrintsPageFrames() const override { return printsPageFrames_; }
  bool ReadsPlacedCells() const override { return readsPlacedCells_; }

  // BeginDocument and EndDocument are the host's, on the real sink: they
  // record nothing.
  void BeginCard(const CardStart& card) override;
  void BeginPage(int page, int physicalPage) override;
  void Band(const PrintedBand& band) override;
  void EndPage(int page, int physicalPage) override;
  void BlankPage(int page, int physicalPage) override;
  void Progress(int done, int total) override;
  void Notice(const std::string& text) override;
  void EndDocument(RunEnd end, const std::string& message) override;

  // Hands what is recorded over and closes the spool; called once, when
  // the slice's run is over, however it ended. Raises as Spool::Push does
  // (the spool is closed all the same).
  void Close();

 private:
  void Hand();
  // Piece mode: the bytes the piece writes go into chunk_, inside a record
  // of bytes opened before a call and closed where another record comes.
  void OpenBytes();
  void CloseBytes();
  // Whether the call belongs to a card of the lookback.
  bool LeftOut() const { return cardsLeft_ > 0 || inLookback_; }

  Spool& spool_;
  const std::size_t chunkBytes_;
  int lookback_ = 0;
  // The lookback's cards whose progress has not come yet, and whether the
  // calls of the last one (its last page ends after its progress) still
  // come; the first card after it may have begun meanwhile.
  int cardsLeft_ = 0;
  bool inLookback_ = false;
  bool cardWaits_ = false;
  CardStart waitingCard_;
  const Layout* layout_ = nullptr;
  std::string chunk_;
  bool closed_ = false;
  bool printsPageFrames_ = true;
  bool readsPlacedCells_ = true;
  // Piece mode: the piece, the stream it writes into chunk_ through, and
  // where the open record of bytes starts (npos: none).
  class ChunkBuffer : public std::streambuf {
   public:
    explicit ChunkBuffer(std::string& chunk) : chunk_(chunk) {}

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

   private:
    std::string& chunk_;
  };
  ChunkBuffer buffer_{chunk_};
  std::ostream stream_{&buffer_};
  std::unique_ptr<BandSink> piece_;
  std::size_t bytesStart_ = std::string::npos;
  // The slice's pages so far, and what to take from a physical page of
  // its run to number it from 1.
  int pages_ = 0;
  int pageShift_ = 0;
  // For a real sink that draws on the page under way: the records of the
  // page under way (its start and bands), handed over with each card's end.
  bool keepsPage_ = false;
  std::string page_;
  int cardsBefore_ = 0;
  int total_ = 0;
};

class SpoolReplay {
 public:
  // Replays into `sink`, whose bands' definitions are looked up in `layout`
  // (a layout with the same bands as the slices'). `total`: the cards of
  // all the slices, the total every progress call is given.
  SpoolReplay(BandSink& sink, const Layout& layout, int total);

  // Hands `sink` every call recorded in `spool`, in order, until the spool
  // is closed and read: pages renumbered to follow the pages replayed
  // before, progress counted from `cardsBefore` (the cards of the slices
  // before this one). Each card goes out when its progress call is read, so
  // a card the slice left unfinished (a run stopped inside it) waits in
  // memory; Flush hands it over, for a slice that ended normally, and
  // Drop leaves it out. Raises whatever the sink raises, and as Spool::Pop
  // and ReadPrintedBand do.
  void Replay(Spool& spool, int cardsBefore);
  void Flush();
  // A sink that draws on the page under way at the end (BandSink::
  // DrawsOnThePageUnderWay) is handed the bands of the page under way when
  // the last whole card ended, as one printing only the cards kept would
  // have left it.
  void Drop();

  // Cards and pages handed over so far.
  int Cards() const { return cards_; }
  int Pages() const { return pages_; }

 private:
  // Hands the sink the complete records in `bytes`.
  void Play(std::string_view bytes);

  BandSink& sink_;
  const Layout& layout_;
  const int total_;
  int cardsBefore_ = 0;
  int pageOffset_ = 0;  // to add to a page of the slice replayed
  int sliceStart_ = 0;  // the pages before the slice replayed
  int pages_ = 0;
  int cards_ = 0;
  std::string chunk_;
  std::string pending_;  // the records since the last progress call
  PrintedBand band_;     // reused for every band
};

}  // namespace nrw::report
