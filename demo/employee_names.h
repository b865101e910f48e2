// The invented names of the demo's employees.
#pragma once

#include <string>

#include "demo/demo_random.h"

namespace nrw::demo {

// A first name (a woman's or a man's), sometimes a middle name, and the
// mother's and the father's surnames, which differ.
std::string DrawName(DemoRandom& rng, bool female);

}  // namespace nrw::demo
