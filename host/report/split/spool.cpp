/*
 * Queues chunks between one writer and one reader, in order, whether the bytes wait in memory or
 * in the scratch file. The mutex guards the queue and the byte counts; file reads and writes
 * happen outside it, so neither thread holds up the other with disk work. A chunk is queued only
 * once its bytes are in place.
 */
#include "host/report/split/spool.h"

#include <algorithm>

#include "host/platform/platform.h"

namespace nrw::report {

Spool::Spool(std::string folder, std::size_t memoryBytes) : folder_(std::move(folder)), memoryBytes_(memoryBytes) {}

// Defined here, where ScratchFile is a complete type, as the unique_ptr needs to delete it.
Spool::~Spool() = default;

void Spool::Push(std::string& chunk) {
  Chunk entry;
  entry.size = chunk.size();
  bool fits = false;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Space is reserved before the chunk is queued. With a bound of 100 and 70 held, a chunk of 40
    // goes to the file, yet a later one of 30 still fits.
    fits = inMemory_ + entry.size <= memoryBytes_;
    if (fits) {
      inMemory_ += entry.size;
      peakInMemory_ = std::max(peakInMemory_, inMemory_);
    }
  }
  if (fits) {
    entry.bytes = std::move(chunk);
  } else {
    if (!file_) file_ = std::make_unique<platform::ScratchFile>(folder_);
    file_->WriteAt(fileEnd_, chunk.data(), chunk.size());
    entry.offset = fileEnd_;
    entry.inFile = true;
    fileEnd_ += entry.size;
  }
  chunk.clear();
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    chunks_.push_back(std::move(entry));
  }
  ready_.notify_one();
}

void Spool::Close() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, or a reader between its test and its sleep could miss the wake-up.
    closed_ = true;
  }
  ready_.notify_one();
}

bool Spool::Pop(std::string& chunk) {
  Chunk entry;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !chunks_.empty(); });
    if (chunks_.empty()) {
      chunk.clear();
      // Read to its end: the scratch file goes now, while the run goes on,
      // rather than with the others when the run ends (freeing a file's
      // pages costs the kernel in proportion to its size).
      file_.reset();
      return false;
    }
    entry = std::move(chunks_.front());
    chunks_.pop_front();
    if (!entry.inFile) inMemory_ -= entry.size;
  }
  if (entry.inFile) {
    chunk.resize(entry.size);
    file_->ReadAt(entry.offset, chunk.data(), entry.size);
  } else {
    chunk = std::move(entry.bytes);
  }
  return true;
}

std::size_t Spool::BytesInMemory() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return inMemory_;
}

std::size_t Spool::PeakBytesInMemory() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return peakInMemory_;
}

}  // namespace nrw::report
