/*
 * Answers the page's searches for companies and contracts from stored queries. Each search opens
 * its own connection, prepares a ListQuery on it, binds its filters and hands it to Paged, which
 * binds the paging, runs the query and turns the rows into JSON. The connection is declared before
 * the query so that the statement is destroyed first. Column numbers here must match the column
 * order of the stored queries.
 */
#include "app/serve/lists.h"

#include <functional>
#include <memory>
#include <vector>

#include "host/data/open_database.h"
#include "host/data/sql_macros.h"
#include "host/data/sql_repository.h"
#include "host/platform/platform.h"
#include "host/sysutils/sysutils.h"
#include "host/sysutils/variant.h"

namespace ctps::cli::serve {

namespace {

using nlohmann::json;

// A stored query of the shipped folder (with the request's own laid over
// it), prepared on `db` with its values bound by name.
class ListQuery {
 public:
  // The query's text is found, and its macros translated, for the dialect of `db`. A missing query
  // throws, which the API answers with a 500.
  ListQuery(const RunRequest& base, const std::string& name, nrw::data::Connection& db) {
    std::vector<std::string> folders{nrw::platform::DataDir() + "/sql"};
    if (!base.sqlDir.empty()) folders.push_back(base.sqlDir);
    const nrw::data::SqlRepository repository(folders);
    const auto query = repository.Find(name, db.Dialect());
    if (!query) throw Exception("A consulta '" + name + "' não foi instalada.");
    statement_ = db.Prepare(nrw::data::TranslateMacros(query->text, db.Dialect()), name);
  }
  // Binds each place where the name stands; a name the query does not use is passed over without
  // an error.
  void Bind(const std::string& name, const Variant& value) {
    const std::vector<std::string>& names = statement_->ParameterNames();
    for (size_t i = 0; i < names.size(); ++i)
      if (SameText(names[i], name)) statement_->Bind(static_cast<int>(i), value);
  }
  nrw::data::Statement& operator*() { return *statement_; }
  nrw::data::Statement* operator->() { return statement_.get(); }

 private:
  std::unique_ptr<nrw::data::Statement> statement_;
};

std::string Text(nrw::data::Statement& s, int column) { return std::string(s.ColumnText(column)); }

// 2024-03-01 (and a time of day after it) as 01/03/2024.
std::string ShownDate(const std::string& iso) {
  // Only the length and the two dashes are tested; other text, an empty date included, comes back
  // unchanged.
  if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-') return iso;
  return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
}

// The query's own filters must be bound before this call. Each row repeats the total of the whole
// search in `totalColumn`, so a page past the end, having no rows, reports 0.
json Paged(ListQuery& query, int64_t page, const std::function<json(nrw::data::Statement&)>& item,
           int totalColumn) {
  query.Bind("Quantos", Variant(kListPage));
  // Page 3 starts after (3 - 1) * 100 = 200 rows.
  query.Bind("Desde", Variant((page - 1) * kListPage));
  query->Execute();
  json items = json::array();
  int64_t total = 0;
  while (query->Step()) {
    TryStrToInt64(Text(*query, totalColumn), total);
    items.push_back(item(*query));
  }
  return {{"total", total}, {"page", page}, {"items", items}};
}

int64_t Integer(nrw::data::Statement& s, int column) {
  int64_t value = 0;
  TryStrToInt64(Text(s, column), value);
  return value;
}

}  // namespace

std::string ContainsPattern(const std::string& text) {
  std::string pattern = "%";
  for (const char c : text) {
    // "50%_a" becomes %50\%\_a%, and an empty text becomes %%, which matches any text.
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

json Companies(const RunRequest& base, const std::string& text, int64_t page) {
  const std::unique_ptr<nrw::data::Connection> db = nrw::data::OpenDatabase(base.database, base.open);
  ListQuery query(base, "EmpresasLista01", *db);
  query.Bind("Texto", Variant(ContainsPattern(text)));
  return Paged(query, page, [](nrw::data::Statement& s) {
    return json{{"code", Integer(s, 0)}, {"name", Text(s, 1)}, {"cnpj", Text(s, 2)}};
  }, 3);
}

json Contracts(const RunRequest& base, int64_t company, const std::string& text, int64_t page) {
  const std::unique_ptr<nrw::data::Connection> db = nrw::data::OpenDatabase(base.database, base.open);
  ListQuery query(base, "ContratosLista01", *db);
  query.Bind("CodigoEmpresa", Variant(company));
  query.Bind("Texto", Variant(ContainsPattern(text)));
  // Column 1 picks the form of the registration: 1 gives "Ficha" and column 2; otherwise columns 3
  // and 4, "7" and "15", give "Livro 7 - Folha 15".
  return Paged(query, page, [](nrw::data::Statement& s) {
    // As the card prints it (plugin/run/employee_loop.cpp).
    const std::string registration = Integer(s, 1) == 1 ? "Ficha " + Text(s, 2)
                                                        : "Livro " + Text(s, 3) + " - Folha " + Text(s, 4);
    return json{{"code", Integer(s, 0)}, {"registration", registration}, {"name", Text(s, 5)},
                {"admission", ShownDate(Text(s, 6))}, {"cpf", Text(s, 7)}};
  }, 8);
}

}  // namespace ctps::cli::serve
