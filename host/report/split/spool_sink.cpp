/*
 * Turns one slice's print calls into tagged records and plays them back into the real sink.
 * SpoolSink gathers them in chunk_ and pushes it between records; in piece mode a piece formats
 * the calls into that same string, with card ends, notices and page records between its bytes.
 * SpoolReplay holds back what follows the last completed card, so each Replay needs a Flush or
 * Drop before the next one. Its page and card counts carry over, so slices must be replayed in row
 * order.
 */
#include "host/report/split/spool_sink.h"

#include <cstring>

#include "host/report/split/printed_band_codec.h"
#include "host/sysutils/sysutils.h"

namespace nrw::report {

namespace {

// A record: its tag, the length of what follows, then that.
constexpr char kBeginPage = 'P';
constexpr char kBand = 'B';
constexpr char kEndPage = 'E';
constexpr char kProgress = 'G';
constexpr char kNotice = 'N';
constexpr char kBeginCard = 'C';
constexpr char kBlankPage = 'K';
// Piece mode: bytes of the output as they are, and a card's end.
constexpr char kBytes = 'Y';
constexpr char kCardEnd = 'D';
// The slice's pages so far, at its end: pages may follow its last card's end.
constexpr char kPageCount = 'Q';
// The records of the page under way at a card's end, for Drop.
constexpr char kOpenPage = 'O';
// The physical page the slice's first page recorded had in its run.
constexpr char kFirstPage = 'F';
constexpr size_t kHeaderBytes = 1 + sizeof(uint32_t);

// Starts a record in `out`; returns where it starts, for EndRecord.
size_t BeginRecord(std::string& out, char tag) {
  const size_t start = out.size();
  out.push_back(tag);
  out.append(sizeof(uint32_t), '\0');
  return start;
}

void EndRecord(std::string& out, size_t start) {
  // The start is kept as an offset because the string may move as it grows. A record begun at 100
  // in a string now 125 long has a body of 20 bytes.
  const auto length = static_cast<uint32_t>(out.size() - start - kHeaderBytes);
  std::memcpy(out.data() + start + 1, &length, sizeof length);
}

void RecordPair(std::string& out, char tag, int first, int second) {
  const size_t start = BeginRecord(out, tag);
  ByteWriter writer(out);
  writer.Int(first);
  writer.Int(second);
  EndRecord(out, start);
}

}  // namespace

SpoolSink::SpoolSink(Spool& spool, std::size_t chunkBytes) : spool_(spool), chunkBytes_(chunkBytes) {}

// The buffer sets no put area, so what the piece writes arrives here or in xsputn and lands in
// chunk_ directly, with nothing to flush before a record is closed.
SpoolSink::ChunkBuffer::int_type SpoolSink::ChunkBuffer::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) chunk_.push_back(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

std::streamsize SpoolSink::ChunkBuffer::xsputn(const char* s, std::streamsize n) {
  chunk_.append(s, static_cast<size_t>(n));
  return n;
}

bool SpoolSink::FormatFor(const BandSink& real, int cardsBefore, int total) {
  piece_ = real.NewPiece(stream_);
  keepsPage_ = real.DrawsOnThePageUnderWay();
  printsPageFrames_ = real.PrintsPageFrames();
  readsPlacedCells_ = real.ReadsPlacedCells();
  cardsBefore_ = cardsBefore;
  total_ = total;
  return piece_ != nullptr;
}

void SpoolSink::OpenBytes() {
  // Calls in a row share one record, which stays open until CloseBytes.
  if (bytesStart_ == std::string::npos) bytesStart_ = BeginRecord(chunk_, kBytes);
}

void SpoolSink::CloseBytes() {
  if (bytesStart_ == std::string::npos) return;
  // A record with no body is taken back out whole, header included.
  if (chunk_.size() == bytesStart_ + kHeaderBytes)
    chunk_.resize(bytesStart_);
  else
    EndRecord(chunk_, bytesStart_);
  bytesStart_ = std::string::npos;
}

void SpoolSink::BeginPage(int page, int physicalPage) {
  if (inLookback_) {
    // The lookback's last card may still start pages after its progress call; only a page numbered
    // 1 then ends the lookback.
    if (cardsLeft_ > 0 || page != 1) return;
    // The first page of the slice's own first card.
    inLookback_ = false;
    // If the lookback took physical pages 1 to 3, this page is 4, the shift is 3 and the piece is
    // told page 1.
    pageShift_ = physicalPage - 1;
    RecordPair(chunk_, kFirstPage, physicalPage, 0);
    if (cardWaits_) {
      cardWaits_ = false;
      // Works only with inLookback_ already false; otherwise BeginCard would set the card aside
      // again.
      BeginCard(waitingCard_);
    }
  }
  if (piece_) {
    OpenBytes();
    ++pages_;
    piece_->BeginPage(page, physicalPage - pageShift_);
    if (keepsPage_) {
      page_.clear();
      RecordPair(page_, kBeginPage, page, physicalPage - pageShift_);
    }
    return;
  }
  RecordPair(chunk_, kBeginPage, page, physicalPage);
  Hand();
}

void SpoolSink::BeginCard(const CardStart& card) {
  if (LeftOut()) {
    // With the lookback's progress calls all in, this is the slice's own first card, come before
    // its page 1; BeginPage records it then.
    if (cardsLeft_ == 0) {
      waitingCard_ = card;
      cardWaits_ = true;
    }
    return;
  }
  if (piece_) {
    OpenBytes();
    piece_->BeginCard(card);
    return;
  }
  const size_t start = BeginRecord(chunk_, kBeginCard);
  ByteWriter writer(chunk_);
  for (const std::string* text : {&card.registration, &card.employee, &card.company, &card.periodStart,
                                  &card.periodEnd})
    writer.Text(*text);
  EndRecord(chunk_, start);
  Hand();
}

void SpoolSink::Band(const PrintedBand& band) {
  if (LeftOut()) return;
  if (piece_) {
    OpenBytes();
    piece_->Band(band);
    if (keepsPage_ && layout_ != nullptr) {
      const size_t start = BeginRecord(page_, kBand);
      ByteWriter writer(page_);
      WritePrintedBand(writer, band, *layout_);
      EndRecord(page_, start);
    }
    return;
  }
  if (layout_ == nullptr) throw Exception("SpoolSink: o layout do relatório não foi dado.");
  const size_t start = BeginRecord(chunk_, kBand);
  ByteWriter writer(chunk_);
  WritePrintedBand(writer, band, *layout_);
  EndRecord(chunk_, start);
  Hand();
}

void SpoolSink::EndPage(int page, int physicalPage) {
  if (LeftOut()) return;
  if (piece_) {
    OpenBytes();
    piece_->EndPage(page, physicalPage - pageShift_);
    page_.clear();
    return;
  }
  RecordPair(chunk_, kEndPage, page, physicalPage);
  Hand();
}

void SpoolSink::BlankPage(int page, int physicalPage) {
  if (LeftOut()) return;
  if (piece_) {
    OpenBytes();
    ++pages_;
    piece_->BlankPage(page, physicalPage - pageShift_);
    page_.clear();
    return;
  }
  RecordPair(chunk_, kBlankPage, page, physicalPage);
  Hand();
}

void SpoolSink::Progress(int done, int total) {
  if (cardsLeft_ > 0) {
    --cardsLeft_;
    return;
  }
  if (piece_) {
    OpenBytes();
    // With 200 cards before the slice and a lookback of 2, the third card printed here is told as
    // 201.
    piece_->Progress(cardsBefore_ + done - lookback_, total_);
    // What the piece writes for its progress call belongs to the card's bytes, so the record
    // closes after that call and before the card's end.
    CloseBytes();
    RecordPair(chunk_, kCardEnd, pages_, 0);
    // Must come straight after the card's end, as Drop looks for it at the front of pending_.
    if (!page_.empty()) {
      const size_t start = BeginRecord(chunk_, kOpenPage);
      chunk_.append(page_);
      EndRecord(chunk_, start);
    }
    Hand();
    return;
  }
  RecordPair(chunk_, kProgress, done - lookback_, total - lookback_);
  Hand();
}

void SpoolSink::Notice(const std::string& text) {
  if (LeftOut()) return;
  // The notice is for the real sink, not the piece; ending the bytes here keeps its place among
  // them.
  CloseBytes();
  const size_t start = BeginRecord(chunk_, kNotice);
  ByteWriter writer(chunk_);
  writer.Text(text);
  EndRecord(chunk_, start);
  Hand();
}

void SpoolSink::EndDocument(RunEnd, const std::string&) {}

void SpoolSink::Hand() {
  // Called only with no record open. The chunk may pass chunkBytes_, as a record is never split.
  if (chunk_.size() >= chunkBytes_) spool_.Push(chunk_);
}

void SpoolSink::Close() {
  if (closed_) return;
  closed_ = true;
  // Closes the spool even when the last Push raises, or the reader would wait in Pop forever.
  struct CloseOnExit {
    Spool& spool;
    ~CloseOnExit() { spool.Close(); }
  } close{spool_};
  CloseBytes();
  // After a stop inside a card this count stays pending and Drop discards it, leaving the count
  // from the last card's end.
  if (piece_) RecordPair(chunk_, kPageCount, pages_, 0);
  if (!chunk_.empty()) spool_.Push(chunk_);
}

SpoolReplay::SpoolReplay(BandSink& sink, const Layout& layout, int total)
    : sink_(sink), layout_(layout), total_(total) {}

void SpoolReplay::Replay(Spool& spool, int cardsBefore) {
  cardsBefore_ = cardsBefore;
  // Fits a slice whose physical pages start at 1; kFirstPage changes it after a lookback.
  pageOffset_ = pages_;
  sliceStart_ = pages_;
  while (spool.Pop(chunk_)) {
    // Records never straddle chunks: a chunk is handed over between records.
    const std::string_view bytes(chunk_);
    size_t at = 0;
    size_t played = 0;  // the records before this offset are out or pending
    while (at < bytes.size()) {
      if (bytes.size() - at < kHeaderBytes) throw Exception("Registro de impressão truncado.");
      uint32_t length = 0;
      std::memcpy(&length, bytes.data() + at + 1, sizeof length);
      const size_t end = at + kHeaderBytes + length;
      if (end > bytes.size()) throw Exception("Registro de impressão truncado.");
      if (bytes[at] == kProgress || bytes[at] == kCardEnd) {
        // The card is complete: what waited goes out, then this chunk's
        // records up to and with the progress call.
        if (!pending_.empty()) {
          Play(pending_);
          pending_.clear();
        }
        // In a chunk of band, progress, band, the first two play now and the last is kept for the
        // next card.
        Play(bytes.substr(played, end - played));
        played = end;
      }
      at = end;
    }
    // Copied, since the next Pop replaces chunk_.
    pending_.append(bytes.substr(played));
  }
}

void SpoolReplay::Drop() {
  if (!pending_.empty() && pending_[0] == kOpenPage) {
    uint32_t length = 0;
    std::memcpy(&length, pending_.data() + 1, sizeof length);
    Play(std::string_view(pending_).substr(kHeaderBytes, length));
  }
  pending_.clear();
}

// Also applies a trailing page count, so the next slice starts after any pages that followed the
// last card.
void SpoolReplay::Flush() {
  Play(pending_);
  pending_.clear();
}

void SpoolReplay::Play(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    const char tag = bytes[at];
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + at + 1, sizeof length);
    const std::string_view body = bytes.substr(at + kHeaderBytes, length);
    ByteReader in(body);
    at += kHeaderBytes + length;
    switch (tag) {
      case kBytes:
        sink_.WritePiece(body, sliceStart_);
        break;
      case kCardEnd:
        ++cards_;
        // Set, not added, as the count covers the slice so far: with 10 pages before the slice and
        // a count of 4, it becomes 14.
        pages_ = sliceStart_ + in.Int();
        break;
      case kPageCount:
        pages_ = sliceStart_ + in.Int();
        break;
      case kOpenPage:  // for Drop alone
        break;
      case kFirstPage:
        // With 10 pages out and a first physical page of 4, the offset is 7, so a call recorded
        // for page 4 goes out as 11.
        pageOffset_ = pages_ + 1 - in.Int();
        break;
      case kBeginPage: {
        const int page = in.Int();
        const int physical = in.Int();
        ++pages_;
        sink_.BeginPage(page, pageOffset_ + physical);
        break;
      }
      case kBand:
        ReadPrintedBand(in, layout_, band_);
        band_.physicalPage += pageOffset_;
        sink_.Band(band_);
        break;
      case kEndPage: {
        const int page = in.Int();
        const int physical = in.Int();
        sink_.EndPage(page, pageOffset_ + physical);
        break;
      }
      case kBlankPage: {
        const int page = in.Int();
        const int physical = in.Int();
        ++pages_;
        sink_.BlankPage(page, pageOffset_ + physical);
        break;
      }
      case kProgress: {
        const int done = in.Int();
        in.Int();  // the slice's own total
        ++cards_;
        sink_.Progress(cardsBefore_ + done, total_);
        break;
      }
      case kNotice:
        sink_.Notice(std::string(in.Text()));
        break;
      case kBeginCard: {
        CardStart card;
        // Same field order as in SpoolSink::BeginCard; the record holds no field names, so both
        // lists must change together.
        for (std::string* text : {&card.registration, &card.employee, &card.company, &card.periodStart,
                                  &card.periodEnd})
          *text = std::string(in.Text());
        sink_.BeginCard(card);
        break;
      }
      default: throw Exception("Registro de impressão truncado.");
    }
  }
}

}  // namespace nrw::report
