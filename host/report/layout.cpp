/*
 * Finds a band by number without adding an entry for a missing one.
 */
#include "host/report/layout.h"

namespace nrw::report {

const BandDef* Layout::Find(int number) const {
  const auto found = bands.find(number);
  return found == bands.end() ? nullptr : &found->second;
}

}  // namespace nrw::report
