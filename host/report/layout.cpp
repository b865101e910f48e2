/*
 * Looks up bands by number and works out the height left for them on a page.
 */
#include "host/report/layout.h"

namespace nrw::report {

const BandDef* Layout::Find(int number) const {
  const auto found = bands.find(number);
  return found == bands.end() ? nullptr : &found->second;
}

double Layout::BodyHeightMm(double headerMm, double footerMm) const {
  return page.heightMm - page.marginTopMm - page.marginBottomMm - headerMm - footerMm;
}

double Layout::BodyHeightMm() const {
  // With the default page and neither band present, this gives 297 - 12 - 12 = 273 mm.
  return BodyHeightMm(hasPageHeader ? pageHeader.heightMm : 0, hasPageFooter ? pageFooter.heightMm : 0);
}

}  // namespace nrw::report
