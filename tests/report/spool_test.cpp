// The spool between a slice and the replay: chunks come back whole and in
// order while the writer runs ahead on another thread, never more than the
// bound waits in memory, and what is past it goes to a scratch file that
// leaves nothing in its folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/report/split/spool.h"
#include "support/exception_message.h"

namespace {

namespace fs = std::filesystem;

std::string ChunkOf(int n) { return std::string(static_cast<size_t>(100 + n % 7 * 50), static_cast<char>('a' + n % 26)) + std::to_string(n); }

TEST(Spool, ChunksComeBackInOrderFromMemoryAndFileWhileTheWriterRuns) {
  const fs::path folder = fs::temp_directory_path() / ("ctps-spool-test-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const size_t bound : {size_t{0}, size_t{1000}, size_t{1} << 30}) {
    {
      nrw::report::Spool spool(folder.string(), bound);
      std::thread writer([&spool] {
        for (int n = 0; n < 2000; ++n) {
          std::string chunk = ChunkOf(n);
          spool.Push(chunk);
          EXPECT_TRUE(chunk.empty());
        }
        spool.Close();
      });
      std::string chunk;
      int n = 0;
      while (spool.Pop(chunk)) {
        ASSERT_EQ(chunk, ChunkOf(n)) << "bound " << bound;
        ++n;
      }
      writer.join();
      EXPECT_EQ(n, 2000) << "bound " << bound;
      EXPECT_LE(spool.PeakBytesInMemory(), bound);
      EXPECT_EQ(spool.BytesInMemory(), 0u);
    }
    // Linux removes the scratch file's name at once, Windows when the file
    // closes: either way nothing is left once the spool is gone.
    EXPECT_TRUE(fs::is_empty(folder)) << "the scratch file is left in the folder";
  }
  fs::remove_all(folder);
}

TEST(Spool, AFolderThatTakesNoFileIsNamed) {
  nrw::report::Spool spool("/nao/existe", 0);
  std::string chunk = "x";
  EXPECT_EXCEPTION_MESSAGE(spool.Push(chunk),
                           "Não foi possível criar um arquivo temporário em '/nao/existe': arquivo ou pasta inexistente");
  spool.Close();
  EXPECT_FALSE(spool.Pop(chunk));
}

}  // namespace
