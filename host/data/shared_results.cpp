/*
 * Lets concurrent fills of one query share a single run, through a list of entries guarded by one
 * mutex. A caller that finds no match adds an unready entry under the lock, then runs the query
 * outside it. Publishing or removing that entry wakes the waiters, which search the list again.
 */
#include "host/data/shared_results.h"

#include <algorithm>
#include <utility>

namespace nrw::data {

std::shared_ptr<SharedResults::Entry> SharedResults::Find(const SqlProvider& provider) const {
  // Matches unready entries too, so callers needing rows must check `ready`.
  for (const std::shared_ptr<Entry>& entry : entries_)
    if (entry->maxRows == provider.MaxRows() && entry->text == provider.Text() && entry->values == provider.Bound())
      return entry;
  return nullptr;
}

std::shared_ptr<SharedResults::Entry> SharedResults::Take(const SqlProvider& provider) {
  auto entry = std::make_shared<Entry>();
  entry->text = provider.Text();
  entry->maxRows = provider.MaxRows();
  entry->values = provider.Bound();
  entries_.push_back(entry);
  // Counted before the run: one failure followed by a successful retry gives 2.
  ++runs_;
  return entry;
}

void SharedResults::Run(const std::shared_ptr<Entry>& entry, SqlProvider& provider, TnClientDataSet& dataset) {
  StoredResult result;
  try {
    provider.Fill(dataset, &result);
  } catch (...) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Removed before waking the waiters, so that one of them finds no match and takes a new entry.
    entries_.erase(std::find(entries_.begin(), entries_.end(), entry));
    done_.notify_all();
    throw;
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  entry->result = std::move(result);
  entry->ready = true;
  done_.notify_all();
}

void SharedResults::Fill(SqlProvider& provider, TnClientDataSet& dataset) {
  std::shared_ptr<Entry> entry;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      entry = Find(provider);
      if (!entry) break;
      if (entry->ready) {
        ++copies_;
        lock.unlock();
        // A ready entry never changes again.
        provider.FillFrom(entry->result, dataset);
        return;
      }
      // Any query's end wakes this, hence the new search.
      done_.wait(lock);
    }
    // Still under the lock of the failed search, or two callers could both run the query.
    entry = Take(provider);
  }
  Run(entry, provider, dataset);
}

void SharedResults::FillAhead(SqlProvider& provider, TnClientDataSet& dataset) {
  std::shared_ptr<Entry> entry;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    // A match, even a ready one, leaves `entry` null and both counters unchanged.
    if (!Find(provider)) entry = Take(provider);
  }
  if (entry)
    Run(entry, provider, dataset);
  else
    provider.FillEmpty(dataset);
}

int SharedResults::Runs() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return runs_;
}

int SharedResults::Copies() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return copies_;
}

}  // namespace nrw::data
