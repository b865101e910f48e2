#include "host/render/pdf/page_pipeline.h"

#include <utility>

namespace nrw::render::pdf {

PagePipeline::PagePipeline(int threads, Build build, Write write)
    : build_(std::move(build)), write_(std::move(write)) {
  if (threads <= 1) return;
  // Two pages a worker: one it builds, one waiting, so no worker idles
  // while the printing thread fills the next page.
  maxInFlight_ = 2 * static_cast<size_t>(threads);
  workers_.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

PagePipeline::~PagePipeline() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workAvailable_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void PagePipeline::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    workAvailable_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    if (stopping_) return;
    auto node = queued_.extract(queued_.begin());
    lock.unlock();
    Built built;
    try {
      built.bytes = build_(node.mapped());
    } catch (...) {
      built.error = std::current_exception();
    }
    const uint64_t number = node.key();
    // The drawing's memory goes back before the next page is taken.
    node = {};
    lock.lock();
    built_.emplace(number, std::move(built));
    pageBuilt_.notify_all();
  }
}

void PagePipeline::WriteReady(std::unique_lock<std::mutex>& lock, bool wait) {
  if (wait) pageBuilt_.wait(lock, [this] { return built_.contains(nextWritten_); });
  for (auto found = built_.find(nextWritten_); found != built_.end(); found = built_.find(nextWritten_)) {
    Built built = std::move(found->second);
    built_.erase(found);
    ++nextWritten_;
    if (built.error) std::rethrow_exception(built.error);
    lock.unlock();
    // The file is written outside the lock, so the workers go on building.
    try {
      write_(built.bytes);
    } catch (...) {
      lock.lock();
      throw;
    }
    lock.lock();
  }
}

void PagePipeline::Submit(PageDrawing page) {
  if (workers_.empty()) {
    std::string bytes = build_(page);
    page = PageDrawing();
    write_(bytes);
    return;
  }
  std::unique_lock lock(mutex_);
  queued_.emplace(nextSubmitted_++, std::move(page));
  workAvailable_.notify_one();
  WriteReady(lock, false);
  while (nextSubmitted_ - nextWritten_ >= maxInFlight_) WriteReady(lock, true);
}

void PagePipeline::Finish() {
  if (workers_.empty()) return;
  std::unique_lock lock(mutex_);
  while (nextWritten_ < nextSubmitted_) WriteReady(lock, true);
}

}  // namespace nrw::render::pdf
