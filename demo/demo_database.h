// The demo payroll database: the schema of every table the work-card report
// reads, and invented but plausible data made for one report period, so that
// a newcomer sees every section of the card filled.
#pragma once

#include <cstdint>
#include <string>

#include "host/data/backend.h"

namespace nrw::demo {

// The report run the data is made for (texts in the short date form the
// report parameters take). Admissions, changes, leaves, vacations and
// dismissals fall before, inside and after this period and on both sides of
// the emission date.
inline constexpr const char* kDemoPeriodStart = "01/01/2024";
inline constexpr const char* kDemoPeriodEnd = "31/12/2024";
inline constexpr const char* kDemoEmissionDate = "31/12/2024";

struct DemoOptions {
  // Employee contracts, spread over the two companies. From 40 on every
  // kind of contract the demo knows appears in both of its variants.
  int contracts = 40;
  uint64_t seed = 2024;
};

// The schema text for the connection's dialect: as written for SQLite; for
// PostgreSQL without the SQLite-only table options. The schema is
// schema.sql in the program's data folder (platform::DataDir). Raises
// Exception when the schema file cannot be read.
std::string DemoSchemaText(const std::string& dialect);

// Creates the tables on an empty database and fills them, in one
// transaction that is rolled back when anything fails (the error then
// passes on). The same options give the same rows, whatever the machine.
// Raises Exception for a negative number of contracts or a refused
// statement (tables that already exist, for one).
void CreateDemoDatabase(nrw::data::Connection& conn, const DemoOptions& options);

}  // namespace nrw::demo
