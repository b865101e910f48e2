// The one settings object; a test or a host may change it, nothing reads the
// machine's locale into it.
#include "host/sysutils/format_settings.h"

TFormatSettings FormatSettings;
