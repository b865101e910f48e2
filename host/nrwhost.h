// The host runtime library as a whole: its version.
#pragma once

// "nrwhost 1.0.0"
const char* NrwHostVersion();
