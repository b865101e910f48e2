// The report-definition loader over any file content: a definition is a file
// beside the program that anyone can edit.
// What must hold: a text is loaded or refused with Exception naming the file
// (no JSON library error, no crash); a loaded definition loads again to the
// same shape, and its page and bands go through the engine's band layout
// and the text renderer without undefined behaviour, whatever lengths they
// carry.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/render/text_sink.h"
#include "host/report/engine/band_layout.h"
#include "host/report/report_definition.h"
#include "host/sysutils/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string json(reinterpret_cast<const char*>(data), size);
  nrw::report::ReportDefinition def;
  try {
    def = nrw::report::ParseReportDefinition(json, "fuzz.json");
    const nrw::report::ReportDefinition again = nrw::report::ParseReportDefinition(json, "fuzz.json");
    ctps_fuzz::Check(def.title == again.title && def.params.size() == again.params.size() &&
                         def.mainQuery == again.mainQuery && def.layout.outputs == again.layout.outputs &&
                         def.layout.bands.size() == again.layout.bands.size(),
                     "loading is repeatable", json);
  } catch (const Exception& e) {
    ctps_fuzz::Check(e.Message().rfind("fuzz.json", 0) == 0, "a refusal names the file", json, e.Message());
    return 0;
  }
  // The fonts of the shipped layout, whatever family the input names: the
  // lengths are what is under test, and an unknown family is refused by the
  // report before any band.
  static const nrw::report::FontMetrics metrics("DejaVu Sans");
  std::ostringstream out;
  nrw::render::TextSink sink(out);
  sink.BeginDocument(def.layout.page);
  nrw::report::BandLayout layout;
  for (const auto& [number, band] : def.layout.bands) {
    nrw::report::PrintedBand printed;
    printed.band = &band;
    printed.number = number;
    printed.cellTexts.assign(band.cells.size(), "Atualização da CTPS\ncom quebra");
    layout.LayOut(band, printed.cellTexts, def.layout.page, metrics);
    printed.heightMm = layout.HeightMm();
    layout.Place(0, printed.heightMm, true, 0, def.layout.page.marginLeftMm, printed.cells);
    sink.Band(printed);
  }
  sink.EndDocument(nrw::report::RunEnd::Completed, "");
  return 0;
}
