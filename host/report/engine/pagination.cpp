#include "host/report/engine/pagination.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "host/sysutils/sysutils.h"

namespace nrw::report {

namespace {

// Where a page whose foot falls at `limitMm` of the band ends it: at the
// top of the highest line that crosses the foot, which goes whole to the
// next page. Every line above it ends above the foot, so it fits whole on
// this page, even a line of another column that starts just above the end.
double CutAbove(std::span<const LineExtent> lines, double limitMm) {
  double cut = limitMm;
  for (const LineExtent& line : lines)
    if (line.topMm < limitMm - kToleranceMm && line.bottomMm > limitMm + kToleranceMm) cut = std::min(cut, line.topMm);
  return cut;
}

// The height of the line that starts at `atMm`, the tallest of those that
// do (lines of the cells of one row start together); 0 where none starts
// there, as where a line taller than the body was split.
double LineStartingAt(std::span<const LineExtent> lines, double atMm) {
  double height = 0;
  for (const LineExtent& line : lines)
    if (std::abs(line.topMm - atMm) <= kToleranceMm) height = std::max(height, line.bottomMm - line.topMm);
  return height;
}

// A header printed again on the pages a band opens, unless it would take
// more than half of such a page's body.
double ContinuationOn(const BandShape& band, double bodyMm) {
  return band.continuationMm > bodyMm / 2 ? 0 : std::max(band.continuationMm, 0.0);
}

void CheckBody(double bodyMm) {
  if (!(bodyMm > 0)) throw Exception("A página não tem altura útil: " + std::to_string(bodyMm) + " mm.");
}

}  // namespace

Paginator::Paginator(double bodyHeightMm, BodyOfPage bodyOf) : bodyOf_(std::move(bodyOf)), bodyMm_(bodyHeightMm) {
  CheckBody(bodyHeightMm);
}

double Paginator::BodyOf(int ahead) const {
  return bodyOf_ ? bodyOf_(ahead) : bodyMm_;
}

void Paginator::OpenPage(double bodyMm, double usedMm) {
  CheckBody(bodyMm);
  bodyMm_ = bodyMm;
  pageOpen_ = true;
  usedMm_ = usedMm;
  freshMm_ = usedMm;
}

void Paginator::Place(const BandShape& band, std::vector<Piece>& pieces) {
  pieces.clear();
  const double height = std::max(band.heightMm, 0.0);
  const double keep = std::max(band.keepWithNextMm, 0.0);
  double from = 0;
  bool broke = false;  // this band ended the page under it
  int opened = 0;      // pages this band opened
  for (;;) {
    Piece piece;
    if (broke) {
      piece.endsPage = true;
      pageOpen_ = false;
    }
    if (!pageOpen_) {
      piece.startsPage = true;
      const double body = BodyOf(opened++);
      const double continuation = broke ? ContinuationOn(band, body) : 0;
      piece.continuation = continuation > 0;
      OpenPage(body, continuation);
    }
    const bool fresh = usedMm_ <= freshMm_ + kToleranceMm;
    // The lead and the line it stands above both fit what is left.
    if (from > 0) {
      const double lead = LineStartingAt(band.lines, from);
      if (2 * lead <= bodyMm_ - usedMm_ + kToleranceMm) piece.leadMm = lead;
    }
    piece.topMm = usedMm_;
    usedMm_ += piece.leadMm;
    const double rest = height - from;
    const double room = bodyMm_ - usedMm_;
    if (rest <= room + kToleranceMm) {
      // With what must follow it, when the two fit a page at all.
      const double withNext = keep > 0 && height + keep <= bodyMm_ + kToleranceMm ? height + keep : height;
      if (from > 0 || fresh || withNext <= room + kToleranceMm) {
        piece.fromMm = from;
        piece.toMm = height;
        usedMm_ += rest;
        pieces.push_back(piece);
        return;
      }
      broke = true;  // the band and the row it keeps with go to a new page
      continue;
    }
    if (!fresh && from == 0) {
      const double next = BodyOf(opened);
      if (rest <= next - ContinuationOn(band, next) + kToleranceMm) {
        broke = true;  // whole on the next page
        continue;
      }
    }
    double cut = CutAbove(band.lines, from + room);
    if (cut <= from + kToleranceMm) {
      if (!fresh) {
        broke = true;  // not one more line fits here
        continue;
      }
      cut = from + room;
    }
    piece.fromMm = from;
    piece.toMm = cut;
    usedMm_ = bodyMm_;
    pieces.push_back(piece);
    from = cut;
    broke = true;
  }
}

bool Paginator::Fits(double heightMm) const {
  const double used = pageOpen_ ? usedMm_ : 0;
  return used + std::max(heightMm, 0.0) <= (pageOpen_ ? bodyMm_ : BodyOf(0)) + kToleranceMm;
}

bool Paginator::EndPage() {
  if (!pageOpen_) return false;
  pageOpen_ = false;
  usedMm_ = 0;
  freshMm_ = 0;
  return true;
}

}  // namespace nrw::report
