// The plug-in's set-up run ahead of a split run's slices. Every slice's
// plug-in begins with the same set-up queries (the teacher datasets over
// the whole selection), which the run's shared results read once
// (shared_results.h); but the first slice could only run them once the main
// query had given it its rows, and the other slices waited for it: two
// stretches, one after the other, with one core busy. So, just before the
// main query runs, instances of the plug-in over a main dataset with its
// columns and no rows run their set-up on the connections the slices will
// use, beside the main query, each taking the next set-up query no other has
// taken (SharedResults::FillAhead), so that those queries run side by side
// and are ready, or under way, when the slices ask.
//
// Nothing they do reaches the output: a run without rows prints no card,
// and one that would print a band is stopped before it. A failure is
// theirs alone and is dropped: the slices run the same queries and meet
// the same error in their own run, where it is reported as usual.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/data/backend.h"
#include "host/data/shared_results.h"
#include "host/report/report.h"

namespace nrw::report {

class SetUpAhead {
 public:
  // Starts one instance of `imprimir` (the plug-in's entry) on each of
  // `connections`, each already in the run's read transaction and used by
  // nothing else until Release, over a copy of `report` (its layout and
  // its parameters as they are now) whose main dataset has the columns of
  // `mainSql` (as ExecutarSQL takes it) and no rows. The set-up's queries
  // go through `results`. Every argument must outlive the object. Raises
  // nothing: an instance that cannot start is left out.
  SetUpAhead(const TnrwReport& report, const std::string& mainSql, std::function<void(TObject*)> imprimir,
             const std::vector<nrw::data::Connection*>& connections, nrw::data::SharedResults& results);
  // Waits for every instance.
  ~SetUpAhead();
  SetUpAhead(const SetUpAhead&) = delete;
  SetUpAhead& operator=(const SetUpAhead&) = delete;

  // Waits for the instance on `connection`, if any, to end: then the
  // caller may use it. Called from any thread, once per connection.
  void Release(const nrw::data::Connection* connection);

 private:
  struct Instance;
  std::vector<std::unique_ptr<Instance>> instances_;
};

}  // namespace nrw::report
