// Pages built on worker threads and handed, in the order they were given,
// to one writer: the thread that submits them. At most a few pages per
// worker are in flight, so memory does not grow with the document.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/render/pdf/pdf_page.h"

namespace nrw::render::pdf {

class PagePipeline {
 public:
  // Turns a page into the bytes to write (on any worker thread).
  using Build = std::function<std::string(const PageDrawing& page)>;
  // Writes a built page (on the thread that calls Submit and Finish).
  using Write = std::function<void(std::string& built)>;

  // `threads` workers; 1 or less builds each page on the submitting thread
  // itself, with no thread started.
  PagePipeline(int threads, Build build, Write write);
  // Stops the workers; pages not yet written are dropped.
  ~PagePipeline();
  PagePipeline(const PagePipeline&) = delete;
  PagePipeline& operator=(const PagePipeline&) = delete;

  // Queues a page. Writes the pages before it that are built, and waits for
  // the oldest when too many are in flight. An exception of Build (for the
  // page it failed) or of Write leaves here, or from a later Submit or
  // Finish, in page order.
  void Submit(PageDrawing page);
  // Writes every page still in flight, in order.
  void Finish();

 private:
  struct Built {
    std::string bytes;
    std::exception_ptr error;
  };
  void Work();
  // Writes the pages ready in order; with `wait`, first waits until the
  // oldest page is built.
  void WriteReady(std::unique_lock<std::mutex>& lock, bool wait);

  Build build_;
  Write write_;
  size_t maxInFlight_ = 0;
  std::mutex mutex_;
  std::condition_variable workAvailable_;
  std::condition_variable pageBuilt_;
  std::map<uint64_t, PageDrawing> queued_;
  std::map<uint64_t, Built> built_;
  uint64_t nextSubmitted_ = 0;
  uint64_t nextWritten_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace nrw::render::pdf
