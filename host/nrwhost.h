// The host runtime library as a whole: its version.
#pragma once

// "nrwhost 1.0.0"; a static text, valid for the life of the process.
const char* NrwHostVersion();
