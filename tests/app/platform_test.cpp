// What the host binds to the operating system: the progress line, output
// files that appear at their target only when complete, and the plug-in's
// library. Ctrl-C and the signals are in platform_signals_test.cpp (POSIX)
// and console_interrupt_test.cpp (Windows).
#include "host/platform/platform.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "host/sysutils/sysutils.h"

namespace nrw::platform {
namespace {

namespace fs = std::filesystem;

TEST(Progress, ShowsCountTotalRateAndTimeLeft) {
  struct Case {
    int done, total;
    double seconds;
    std::string line;
  };
  // The percentage is cut down, not rounded: 3 of 200 is 1.5% and shows as 1%. Of the 20 cells in
  // the bar, 50 of 200 fills 5. Time left is what remains divided by the average rate: 7200
  // contracts at 100 per second take 72 seconds, shown as 01:12, and 4990 seconds show as 1:23:10.
  // A finished run has no time left to show, and a total of zero drops the bar and the percentage
  // too.
  const Case cases[] = {
      {0, 200, 0, "  0/200 contratos  [....................]  0%"},
      {50, 200, 2, "  50/200 contratos  [#####...............]  25%  25,0/s  restam 00:06"},
      {100, 7300, 1, "  100/7300 contratos  [....................]  1%  100,0/s  restam 01:12"},
      {1000, 500000, 10, "  1000/500000 contratos  [....................]  0%  100,0/s  restam 1:23:10"},
      {200, 200, 8, "  200/200 contratos  [####################]  100%  25,0/s"},
      {3, 200, 0.05, "  3/200 contratos  [....................]  1%"},  // too soon for a rate
      {0, 0, 1, "  0/0 contratos"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(FormatProgress(c.done, c.total, c.seconds), c.line);
  }
}

TEST(Progress, ADisabledBarWritesNothing) {
  std::ostringstream out;
  {
    ProgressBar bar(out, false);
    bar.Show(1, 2);
    bar.Show(2, 2);
  }
  EXPECT_EQ(out.str(), "");
  {
    // The inner block destroys the bar before the text is read, so what its destructor writes is
    // part of the check.
    ProgressBar bar(out, true);
    bar.Show(2, 2);
  }
  EXPECT_EQ(out.str().front(), '\r');
  EXPECT_EQ(out.str().back(), '\n') << "the line is ended when the bar goes";
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the name, so each relies on TearDown having removed the folder.
    dir_ = fs::temp_directory_path() / ("ctps-out-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Counts a temporary file as well as the target, so 1 after a test means that the target stands
  // alone.
  size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  fs::path dir_;
};

TEST_F(OutputFileTest, AppearsAtTheTargetOnlyOnCommit) {
  const fs::path target = dir_ / "r.jsonl";
  {
    OutputFile file(target.string());
    EXPECT_EQ(fs::path(file.TempPath()).parent_path(), dir_) << "beside the target, so the rename stays on one disk";
    file.Stream() << "linha\n";
    EXPECT_FALSE(fs::exists(target));
    file.Commit();
  }
  std::ifstream in(target);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "linha");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, WithoutCommitLeavesNothingAndKeepsAnEarlierTarget) {
  const fs::path target = dir_ / "r.txt";
  // The unnamed stream closes at the end of this statement, so the old text is on disk before the
  // OutputFile is made.
  std::ofstream(target) << "antes";
  {
    OutputFile file(target.string());
    file.Stream() << "pela metade";
  }
  std::ifstream in(target);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "antes");
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(OutputFileTest, AFolderThatDoesNotExistIsAnErrorGivenInPortuguese) {
  const std::string target = (dir_ / "nao" / "existe.txt").string();
  try {
    OutputFile file(target);
    // FAIL records the failure and returns from the test; it does not throw, so the handler below
    // cannot take it for the expected error.
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Não foi possível criar o arquivo de saída junto de '" + target + "': arquivo ou pasta inexistente");
  }
}

TEST(SharedLibraryTest, NamesAMissingFileAndAMissingExport) {
  try {
    SharedLibrary missing("/nao/existe/libx.so");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("/nao/existe/libx.so"), std::string::npos) << e.Message();
  }
  // The plug-in must already be built under the binary folder, or this constructor throws and the
  // test fails here.
  const SharedLibrary plugin(std::string(CTPS_BINARY_DIR) + "/lib/ctps-report/" +
                             SharedLibraryFileName("xeloORAtualizacaoCTPS"));
  EXPECT_NE(plugin.Symbol("Imprimir"), nullptr);
  EXPECT_THROW(plugin.Symbol("ImprimirInterno"), Exception) << "only the two exports are reachable";
}

}  // namespace
}  // namespace nrw::platform
