/*
 * Keeps a running height for the open page and turns each band's height into a position on it.
 * Place decides and takes the room in one call, while Fits applies the same tolerance and changes
 * nothing.
 */
#include "host/report/pagination.h"

#include <algorithm>
#include <string>

#include "host/sysutils/sysutils.h"

namespace nrw::report {

namespace {

// Heights come from sums of decimal millimetres; a band that fits exactly
// must not be pushed to the next page by rounding.
constexpr double kToleranceMm = 1e-6;

}  // namespace

Paginator::Paginator(double bodyHeightMm) : bodyMm_(bodyHeightMm) {
  // Written as a negation so that NaN, which compares false with everything, is refused too.
  if (!(bodyHeightMm > 0))
    throw Exception("A página não tem altura útil: " + std::to_string(bodyHeightMm) + " mm.");
}

Placement Paginator::Place(double heightMm) {
  const double height = std::max(heightMm, 0.0);
  Placement placement;
  if (pageOpen_ && usedMm_ + height > bodyMm_ + kToleranceMm) {
    placement.endsPage = true;
    pageOpen_ = false;
  }
  if (!pageOpen_) {
    placement.startsPage = true;
    pageOpen_ = true;
    usedMm_ = 0;
  }
  placement.topMm = usedMm_;
  // Such a band also failed the test above, so its page is fresh and usedMm_ is 0: 300 mm on a 250
  // mm body prints 250.
  if (height > bodyMm_ + kToleranceMm) {
    placement.heightMm = bodyMm_ - usedMm_;
    placement.cut = true;
    usedMm_ = bodyMm_;
  } else {
    placement.heightMm = height;
    usedMm_ += height;
  }
  return placement;
}

bool Paginator::Fits(double heightMm) const {
  const double used = pageOpen_ ? usedMm_ : 0;
  return used + std::max(heightMm, 0.0) <= bodyMm_ + kToleranceMm;
}

bool Paginator::EndPage() {
  if (!pageOpen_) return false;
  pageOpen_ = false;
  usedMm_ = 0;
  return true;
}

}  // namespace nrw::report
