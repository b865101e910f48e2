/*
 * Picks a report's closing line by how the run ended; only an error uses the message, made
 * printable by PrintableLine first.
 */
#include "host/render/run_end_note.h"

#include "host/report/engine/printable_text.h"

namespace nrw::render {

std::string RunEndNote(report::RunEnd end, const std::string& message) {
  switch (end) {
    case report::RunEnd::Completed: return {};
    case report::RunEnd::Cancelled: return "*** Relatório cancelado pelo usuário.";
    case report::RunEnd::Error: return "*** Erro: " + report::PrintableLine(message);
  }
  return {};
}

}  // namespace nrw::render
