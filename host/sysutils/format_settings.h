// Number and date conventions. Brazilian by default and never taken from the
// machine's locale, so a report prints the same everywhere.
#pragma once

#include <string>

struct TFormatSettings {
  char DecimalSeparator = ',';
  char ThousandSeparator = '.';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongTimeFormat = "hh:nn:ss";
};

// The settings every host routine formats and parses with, read on every
// call without a lock: change them only while nothing else formats.
extern TFormatSettings FormatSettings;
