// Cells placed as the engine places them, for feeding the PDF sink bands by
// hand: each cell's text wrapped within its width by the fonts' measures,
// each line aligned, the lines centred in the cell's height, and those
// below the band's printed foot left for the next page.
#pragma once

#include "host/report/band_sink.h"
#include "host/report/layout.h"

namespace nrw::render::test {

// Fills `band.cells` from `band.cellTexts` on `page`.
void PlaceLines(report::PrintedBand& band, const report::PageDef& page);

}  // namespace nrw::render::test
