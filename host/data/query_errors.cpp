/*
 * Builds the error texts by plain concatenation; NoParameterMessage gives only the inner part,
 * which QueryError then prefixes with the statement's name.
 */
#include "host/data/query_errors.h"

namespace nrw::data {

std::string QueryError(const std::string& name, const std::string& message) {
  return "Erro na consulta '" + name + "': " + message;
}

std::string CommandError(const std::string& message) { return "Erro no comando SQL: " + message; }

std::string NoParameterMessage(int index) { return "parâmetro de índice " + std::to_string(index) + " não existe"; }

}  // namespace nrw::data
