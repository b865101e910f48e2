// One run of the report as a front end asks for it (the command line is
// one; a page that runs reports would be another), and the checks of what
// it gives, made whole before anything is opened. ReportRun
// (app/report_run.h) carries a checked request out.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "host/data/backend.h"
#include "host/data/database_name.h"
#include "host/render/sink_factory.h"
#include "host/report/given_params.h"
#include "host/report/report_definition.h"

namespace ctps::cli {

struct RunRequest {
  nrw::report::ReportDefinition definition;
  // NAME=VALUE as given, in order (a later value of a name wins), and the
  // names of the definition's parameters taken out of the report.
  nrw::report::GivenValues params;
  std::vector<std::string> removed;
  nrw::data::DatabaseName database;
  nrw::data::OpenOptions open;  // how each connection is opened (never to create)
  // A folder of stored queries laid over the shipped ones; empty: none.
  std::string sqlDir;
  std::string plugin;  // the plug-in's file; empty: the program's own (DefaultPluginPath)
  nrw::render::OutputFormat format = nrw::render::OutputFormat::Bands;
  // The output file, written whole or not at all; empty: the stream the
  // front end gives (ReportRun::OpenOutput).
  std::string out;
  int renderThreads = 0;
  int jobs = 1;
  // The K-th (from 0 here) of N slices of the contracts; count 0 for all.
  int sliceIndex = 0;
  int sliceCount = 0;
  // A snapshot another session exported, read by every connection; empty:
  // the run's own.
  std::string snapshot;
  // The creation date a PDF records; nothing: the time it is written.
  std::optional<std::time_t> creationTime;

  // Printed in slices on threads of their own, spooled and joined, rather
  // than by one instance straight into the sink.
  bool Sliced() const { return jobs > 1 || sliceCount > 0; }
};

// The latest creation date SOURCE_DATE_EPOCH may give: 31/12/9999
// 23:59:59 UTC, the last second a four-digit year holds.
inline constexpr std::time_t kLastSourceDateEpoch = 253402300799;

// The creation date that the value of SOURCE_DATE_EPOCH (null when unset)
// gives, as reproducible builds read it: a decimal integer of seconds since
// 01/01/1970 UTC, digits only, from 0 to kLastSourceDateEpoch. Nothing when
// unset or empty. Raises Exception naming the variable and the value for
// anything else ("abc", "1e9", "-1", " 5", a year past 9999).
std::optional<std::time_t> ReadSourceDateEpoch(const char* value);

// The given parameters checked against the definition (ReadGivenParams),
// with every problem of the request in `problems`, each naming its
// parameter, in the definition's wording: dates and copies as
// ReadGivenParams words them; the interval lists (every parameter of kind
// list) and the calculation group (pCodigoGrupoProc) as the report's own
// readers word them ("Intervalo inválido: 'TEXT'", "Grupo de cálculo
// inválido: 'TEXT'."), for the values the report would hold: the last
// given, else the definition's default, none for a parameter taken out.
// The given values' problems come first, in the order given, then the
// lists' in the definition's order, then the group's. Opens nothing; a
// request with no problems may run.
nrw::report::GivenParams CheckRequest(const RunRequest& request);

}  // namespace ctps::cli
