// The one way every history section is fetched, restricted to the report
// period and printed. A plain section is a SectionDef: its query, columns,
// bands and caption; code is written only for what makes a section different.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/sysutils/date_time.h"

namespace ctps {

// How a column's value becomes the text of its output parameter.
enum class TextRule {
  Date10,         // the column's text cut to its first 10 characters
  Text,           // the column's text unchanged
  DateValueOrEmpty,  // the value as a date, "dd/mm/yyyy"; a missing date is the empty text
  Money,          // nFormatStr with the run's money mask
  Percent,        // FormatFloat "#0.0000"
  SalaryType,     // the salary-type name of the code
  Workload        // FormatTime of the whole number with "0" and "000"
};

enum class Restriction {
  KeyRange,  // a key range from period start to period end on the first key
  Overlap    // no range; each row is tested against the period
};

struct SectionColumn {
  const char* name;   // the query's column
  const char* param;  // the output parameter it goes to ("C1".."C9")
  TextRule rule;
};

struct SectionDef {
  int number = 0;
  const char* query = nullptr;  // stored-query name; nullptr: the run supplies the text
  Restriction restriction = Restriction::KeyRange;
  int headerBand = 0;
  int detailBand = 0;
  const char* caption = "";
  // In the order the positions are resolved; written in ascending order of
  // their parameter.
  std::vector<SectionColumn> columns;
  // Overlap test: the columns (indexes into `columns`) holding the row's
  // start and end dates.
  int overlapStart = -1;
  int overlapEnd = -1;
  // When set, the dataset is re-keyed on this list whenever its key list
  // differs, before the range.
  const char* keyFieldNames = nullptr;
  // Texts written into parameters after the range and before the empty test.
  std::vector<std::pair<const char*, const char*>> captions;
  // Positions resolved by name when the slot is first opened (false: the
  // section reads by name itself).
  bool resolvePositions = true;

  // Indexes into `columns` in the order their parameters are written;
  // filled by Section().
  std::vector<size_t> writeOrder;
};

// A finished section definition: the write order worked out once, so the
// row loop does no sorting.
SectionDef Section(SectionDef def);

// Whether section n is in a list of the selected sections: ";n;" occurs in
// it.
bool ListsSection(const std::string& selectedSections, int n);

// Period overlap: a row from a to b meets the period when a or b lies in it,
// or it spans the whole period.
bool OverlapsPeriod(TDateTime a, TDateTime b, TDateTime periodStart, TDateTime periodEnd);

// The salary-type name of a code; the empty text outside 1..6.
std::string SalaryTypeName(long long code);

// Completes a query template with one text argument: "%s" takes the
// argument and "%%" stands for "%". Raises Exception for any other "%"
// directive or a template without exactly one "%s".
std::string FormatQueryText(const std::string& templ, const std::string& argument);

}  // namespace ctps
