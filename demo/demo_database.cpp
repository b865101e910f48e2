#include "demo/demo_database.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "demo/contract_plan.h"
#include "demo/history_writers.h"
#include "demo/reference_data.h"
#include "host/platform/platform.h"
#include "host/sysutils/sysutils.h"

namespace nrw::demo {

std::string DemoSchemaText(const std::string& dialect) {
  const std::string schema = nrw::platform::DataDir() + "/schema.sql";
  std::ifstream in(nrw::platform::Utf8Path(schema), std::ios::binary);
  if (!in) throw Exception("Esquema do banco de demonstração não encontrado: " + schema);
  std::ostringstream text;
  text << in.rdbuf();
  if (dialect == "sqlite") return text.str();
  // The key-ordered storage is SQLite's own table option; elsewhere the
  // primary key alone does.
  static const std::regex withoutRowid(R"(^WITHOUT ROWID)", std::regex::multiline);
  return std::regex_replace(text.str(), withoutRowid, "");
}

void CreateDemoDatabase(nrw::data::Connection& conn, const DemoOptions& options) {
  if (options.contracts < 0)
    throw Exception("Número de contratos inválido: " + std::to_string(options.contracts));
  conn.ExecuteDirect("BEGIN");
  try {
    conn.ExecuteDirect(DemoSchemaText(conn.Dialect()));
    WriteReferenceData(conn);
    HistoryWriters writers(conn);
    ContractPlanner planner(options.seed);
    for (int i = 0; i < options.contracts; ++i) writers.Write(planner.Next());
    conn.ExecuteDirect("COMMIT");
  } catch (...) {
    // The first error is the one worth reporting; a failed rollback only
    // means the transaction is gone already.
    try {
      conn.ExecuteDirect("ROLLBACK");
    } catch (const Exception&) {
    }
    throw;
  }
}

}  // namespace nrw::demo
