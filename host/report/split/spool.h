// Spool: bytes that one thread writes in chunks and another reads back in
// the same order, while the writer goes on. Chunks wait in memory up to a
// bound; past it they go to a scratch file, so a writer far ahead of its
// reader never holds more than the bound in memory and never waits.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace nrw::platform {
class ScratchFile;
}

namespace nrw::report {

class Spool {
 public:
  // `folder`: where the scratch file is made, the first time a chunk does
  // not fit in `memoryBytes`.
  Spool(std::string folder, std::size_t memoryBytes);
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // The writer's side. Push hands a chunk over (it may be empty; the
  // string is left empty, for the writer to fill again); Close says no more
  // will come, and must be called, once, whatever way the writer ends.
  // Push raises Exception as ScratchFile does when the scratch file cannot
  // be made or written; the chunk is then lost and the spool fit only for
  // Close.
  void Push(std::string& chunk);
  void Close();

  // The reader's side: waits for the next chunk and moves it into `chunk`;
  // false, with `chunk` empty, once the writer closed and every chunk was
  // read, when the scratch file is let go. Raises Exception as ScratchFile
  // does when a chunk cannot be read back.
  bool Pop(std::string& chunk);

  // Bytes of chunks waiting in memory now, and the most there ever were.
  std::size_t BytesInMemory() const;
  std::size_t PeakBytesInMemory() const;

 private:
  struct Chunk {
    std::string bytes;        // in memory, or empty when in the file
    std::uint64_t offset = 0;  // in the file
    std::size_t size = 0;
    bool inFile = false;
  };

  const std::string folder_;
  const std::size_t memoryBytes_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Chunk> chunks_;
  std::size_t inMemory_ = 0;
  std::size_t peakInMemory_ = 0;
  bool closed_ = false;
  // Written by the writer alone, outside the lock; read by the reader only
  // at offsets of chunks handed over.
  std::unique_ptr<platform::ScratchFile> file_;
  std::uint64_t fileEnd_ = 0;
};

}  // namespace nrw::report
