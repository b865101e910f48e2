// The results that the instances of the plug-in printing the slices of one
// run read alike: each slice's set-up runs the same queries with the same
// values, and every slice reads the one state of the database (shared_read.h),
// so the first to run one keeps what it read and the others take a copy of
// it instead of running it again. Each dataset still has its own rows,
// cursor, key list and range, and its own provider for later refreshes.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/data/sql_provider.h"

namespace nrw::data {

class SharedResults {
 public:
  // Fills `dataset` through `provider`, its values already bound: from the
  // result a call with the same text, row limit and values kept, or by
  // running it (Fill) and keeping what it read. While one call runs a
  // query, the others that ask for it wait; when that run fails, the first
  // of them runs it in turn. Raises as Fill does.
  void Fill(SqlProvider& provider, TnClientDataSet& dataset);
  // For a run ahead of the others (the set-up run while the main query
  // runs, set_up_ahead.h): a query no call has taken yet runs and is kept
  // as Fill keeps it; one another call runs or ran already is not waited
  // for, and `dataset` opens with its columns and no rows
  // (SqlProvider::FillEmpty), so that several runs ahead spread over the
  // queries rather than queue behind each other. Raises as Fill does.
  void FillAhead(SqlProvider& provider, TnClientDataSet& dataset);

  // How many fills ran their query, and how many took a kept result.
  int Runs() const;
  int Copies() const;

 private:
  struct Entry {
    std::string text;
    int maxRows = 0;
    std::vector<Variant> values;
    bool ready = false;  // false: a call is running it
    StoredResult result;
  };
  // The entry of that query and those values, or nullptr.
  std::shared_ptr<Entry> Find(const SqlProvider& provider) const;
  // A new entry for the query, taken by the caller; under the lock.
  std::shared_ptr<Entry> Take(const SqlProvider& provider);
  // Runs the query of the caller's entry and keeps its rows, or drops the
  // entry when it fails.
  void Run(const std::shared_ptr<Entry>& entry, SqlProvider& provider, TnClientDataSet& dataset);

  mutable std::mutex mutex_;
  std::condition_variable done_;
  // Few: a set-up runs a handful of queries.
  std::vector<std::shared_ptr<Entry>> entries_;
  int runs_ = 0;
  int copies_ = 0;
};

}  // namespace nrw::data
