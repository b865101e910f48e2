/*
 * Returns a string literal, so callers have nothing to free.
 */
#include "host/nrwhost.h"

const char* NrwHostVersion() { return "nrwhost 1.0.0"; }
