// The companies and contracts a page chooses from, searched and paged by
// the stored queries EmpresasLista01 and ContratosLista01, the text only
// ever a bound value.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/run_request.h"

namespace ctps::cli::serve {

// How many rows a page of a list holds.
inline constexpr int64_t kListPage = 100;

// {"total", "page", "items": [{"code", "name", "cnpj"}]}: the companies
// whose name, code or CNPJ holds `text`, on their own connection.
nlohmann::json Companies(const RunRequest& base, const std::string& text, int64_t page);
// {"total", "page", "items": [{"code", "registration", "name", "admission",
// "cpf"}]}: the company's contracts whose name, registration or CPF holds
// `text`.
nlohmann::json Contracts(const RunRequest& base, int64_t company, const std::string& text, int64_t page);

// `text` as a LIKE pattern that finds it anywhere: %TEXT%, its own %, _
// and \ escaped with \.
std::string ContainsPattern(const std::string& text);

}  // namespace ctps::cli::serve
