// Small builders for the dataset suite: typed values, a dataset from a table
// of rows, the walk of one column over the current view, and the message of
// an error.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/dataset/client_dataset.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/sysutils.h"

namespace dataset_test {

inline Variant D(int year, int month, int day) { return Variant::FromDate(EncodeDate(year, month, day)); }

inline Variant Null() { return Variant(); }

// Walks the view from its first row and gives the text of `field` on each row.
inline std::vector<std::string> Column(TDataSet& ds, const std::string& field) {
  std::vector<std::string> out;
  for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field).AsString());
  return out;
}

// The text of `field` from the current row to the end, without moving to the
// first row: what a caller sees after a positioning call.
inline std::vector<std::string> Rest(TDataSet& ds, const std::string& field) {
  std::vector<std::string> out;
  for (; !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName(field).AsString());
  return out;
}

using Texts = std::vector<std::string>;

// The message of the Exception `action` raises.
inline std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no exception)";
}

}  // namespace dataset_test
