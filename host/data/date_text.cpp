/*
 * Drops the time part only when TimeOf gives exactly zero.
 */
#include "host/data/date_text.h"

namespace nrw::data {

std::string IsoDateText(TDateTime d) { return TimeOf(d) == 0 ? FormatIsoDate(d) : FormatIsoDateTime(d); }

}  // namespace nrw::data
