#include <gtest/gtest.h>

#include <sstream>

#include "host/render/sink_factory.h"
#include "host/sysutils/sysutils.h"

namespace nrw::render {
namespace {

// A build without the PDF writer says so when PDF output is asked for, and
// writes nothing.
TEST(PdfSinkAbsent, AskingForPdfIsAClearError) {
  std::ostringstream out;
  try {
    MakeSink(OutputFormat::Pdf, {.stream = &out, .path = "cartoes.pdf"});
    FAIL() << "a PDF sink was made";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A saída em PDF não está disponível nesta versão do programa.");
  }
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace nrw::render
