// What the host binds to the operating system: the progress line, output
// files that appear at their target only when complete, and the plug-in's
// library. Ctrl-C and the signals are in platform_signals_test.cpp (POSIX)
// and console_interrupt_test.cpp (Windows).
#include "host/platform/platform.h"

#include <unistd.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#endif

#include <algorithm>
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

// However narrow the terminal, the line leaves its last column free (so it
// never wraps), losing the bar first, then the rate, the time left, the
// word "contratos" and the share done; the count is cut last.
TEST(Progress, FitsTheTerminalDroppingTheLeastTellingFirst) {
  struct Case {
    int columns;
    std::string line;
  };
  const Case cases[] = {
      {80, "  50/200 contratos  [#####...............]  25%  25,0/s  restam 00:06"},
      {70, "  50/200 contratos  [#####...............]  25%  25,0/s  restam 00:06"},
      {69, "  50/200 contratos  25%  25,0/s  restam 00:06"},
      {46, "  50/200 contratos  25%  25,0/s  restam 00:06"},
      {45, "  50/200 contratos  25%  restam 00:06"},
      {38, "  50/200 contratos  25%  restam 00:06"},
      {37, "  50/200 contratos  25%"},
      {24, "  50/200 contratos  25%"},
      {23, "  50/200  25%"},
      {14, "  50/200  25%"},
      {13, "  50/200"},
      {9, "  50/200"},
      {5, "  50"},
      {1, ""},
      {0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    const std::string line = FormatProgress(50, 200, 2, c.columns);
    EXPECT_EQ(line, c.line);
    EXPECT_LT(static_cast<int>(line.size()), std::max(c.columns, 1));
  }
}

#ifndef _WIN32
// Standard error is no terminal under ctest: the width is COLUMNS', else 80.
TEST(Progress, TheWidthOfNoTerminalIsColumnsElseEighty) {
  ASSERT_FALSE(IsTerminal(2)) << "run the suite with standard error redirected";
  const char* saved = std::getenv("COLUMNS");
  const std::string kept = saved != nullptr ? saved : "";
  const std::pair<const char*, int> cases[] = {{"40", 40}, {"132", 132}, {"", 80}, {"0", 80}, {"x", 80}, {"-5", 80}};
  for (const auto& [columns, width] : cases) {
    ::setenv("COLUMNS", columns, 1);
    EXPECT_EQ(TerminalColumns(2), width) << columns;
  }
  ::unsetenv("COLUMNS");
  EXPECT_EQ(TerminalColumns(2), 80);
  if (saved != nullptr) ::setenv("COLUMNS", kept.c_str(), 1);
}

// A descriptor 0 to 2 closed at the start is put on the null device, so the
// next file opened takes another; in a child, where closing them is safe.
TEST(PrepareProgram, OpensClosedStandardDescriptorsOnTheNullDevice) {
  struct stat null {};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  for (const std::vector<int>& closed : {std::vector<int>{0, 1, 2}, std::vector<int>{1}, std::vector<int>{0, 2}}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (const int fd : closed) ::close(fd);
      char name[] = "ctps-report";
      char* argv[] = {name, nullptr};
      if (PrepareProgram(1, argv) != std::vector<std::string>{"ctps-report"}) ::_exit(10);
      for (int fd = 0; fd <= 2; ++fd) {
        struct stat info {};
        const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
        if (StartedClosed(fd) != wasClosed) ::_exit(20 + fd);
        if (::fstat(fd, &info) != 0) ::_exit(30 + fd);
        if (wasClosed && (!S_ISCHR(info.st_mode) || info.st_rdev != null.st_rdev)) ::_exit(40 + fd);
      }
      const int next = ::open("/dev/null", O_RDONLY);
      ::_exit(next > 2 ? 0 : 50);
    }
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    EXPECT_TRUE(WIFEXITED(raw));
    // 2x: StartedClosed wrong for x, 3x: no descriptor x, 4x: x not the
    // null device, 50: a descriptor under 3 left free.
    EXPECT_EQ(WEXITSTATUS(raw), 0) << closed.size() << " closed from " << closed.front();
  }
}
#endif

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
