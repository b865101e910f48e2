// A date as both database engines read and write it in text: ISO 8601, the
// day alone at midnight and with its time of day otherwise.
#pragma once

#include <string>

#include "host/sysutils/date_time.h"

namespace nrw::data {

// "2024-03-01" for a date without a time of day, "2024-03-01 08:30:00"
// otherwise.
std::string IsoDateText(TDateTime d);

}  // namespace nrw::data
