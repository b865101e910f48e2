/*
 * Turns a stored-query name or an SQL text into a client dataset that carries its own SqlProvider,
 * and later finds that provider again to run the query with new values. Both ExecutarSQL forms and
 * OpenEmpty go through Execute, which resolves the text, translates its macros, builds the
 * provider, fills the dataset if asked and attaches the provider last. RefreshSQL and AnteciparSQL
 * start from that attached provider, so they accept only datasets made here. The default
 * connection and the shared results are kept per thread, so each thread must set its own before a
 * call that relies on them.
 */
#include "host/data/Nutildb.h"

#include <cstdint>
#include <unordered_map>

#include "host/data/query_naming.h"
#include "host/data/sql_macros.h"
#include "host/data/sql_provider.h"
#include "host/data/sql_repository.h"
#include "host/data/interval_list.h"
#include "host/data/shared_results.h"
#include "host/sysutils/per_thread.h"
#include "host/sysutils/sysutils.h"

namespace Nutildb {
namespace {

using nrw::data::SqlProvider;

thread_local nrw::data::Connection* defaultConnection = nullptr;
thread_local nrw::data::SharedResults* sharedResults = nullptr;
thread_local bool sharedAhead = false;

// What ExecutarSQL prepares: a stored query by name, or the text itself.
struct QuerySource {
  std::string name;
  std::string text;
  // Empty for a plain text; used only when the caller gives no index of its own.
  std::string keyFieldNames;
};

// A text that is no plain name falls through to the last return even with usarRepositorio true. A
// plain name the repository lacks raises here, so it never reaches the database as SQL.
QuerySource Resolve(const std::string& sql, bool usarRepositorio, const std::string& dialect) {
  if (usarRepositorio && nrw::data::SqlRepository::IsQueryName(sql)) {
    std::optional<nrw::data::StoredQuery> stored = nrw::data::Repository().Find(sql, dialect);
    if (!stored) throw Exception("Consulta '" + sql + "' não encontrada no repositório SQL.");
    return {stored->name, stored->text, stored->keyFieldNames};
  }
  return {nrw::data::TextQueryName(sql), sql, ""};
}

// A payroll routine opens the same stored query for every contract; its
// macros are translated once per dialect rather than on every call.
const std::string& TranslatedText(const std::string& text, const std::string& dialect) {
  static nrw::PerThread<std::unordered_map<std::string, std::string>> perThread;
  auto& cache = perThread.Get();
  // The zero byte keeps dialect and text apart, so two different pairs cannot run together into
  // one key.
  std::string key = dialect;
  key += '\0';
  key += text;
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  // Emptying the map at 256 entries bounds its memory, but it also ends every reference returned
  // earlier. A caller must use or copy the result before asking for another text, as Execute does
  // by passing it straight to the provider's constructor.
  if (cache.size() >= 256) cache.clear();
  std::string translated = nrw::data::TranslateMacros(text, dialect);
  return cache.emplace(std::move(key), std::move(translated)).first->second;
}

// How Execute leaves the dataset: closed, or open on the query's rows, or
// open with its columns and no rows.
enum class Opening { Closed, Run, Empty };

// `bind` is called only for Opening::Run. Dataset and provider are held by unique_ptr throughout,
// so an exception at any step frees both.
template <typename Bind>
std::unique_ptr<TDataSet> Execute(const std::string& sql, Bind bind, Opening opening, bool usarRepositorio,
                                  int maxRegistros, const std::string& indexFieldNames,
                                  nrw::data::Connection* conexao, bool manterPreparado) {
  nrw::data::Connection& connection = conexao ? *conexao : *DefaultConnection();
  QuerySource source = Resolve(sql, usarRepositorio, connection.Dialect());
  // An index of blanks counts as none and gives way to the stored query's keys; any other is
  // passed on untrimmed.
  const std::string keys = Trim(indexFieldNames).empty() ? source.keyFieldNames : indexFieldNames;
  auto provider = std::make_unique<SqlProvider>(
      connection, source.name, TranslatedText(source.text, connection.Dialect()), keys,
      maxRegistros, manterPreparado);

  auto dataset = std::make_unique<TnClientDataSet>();
  dataset->SetName(source.name);
  if (opening == Opening::Empty) {
    provider->FillEmpty(*dataset);
  } else if (opening == Opening::Run) {
    bind(*provider);
    // Sharing depends on the connection's address, not on how it was given: passing the default
    // connection explicitly shares too, while any other connection runs its own query.
    if (sharedResults != nullptr && &connection == defaultConnection && sharedAhead)
      sharedResults->FillAhead(*provider, *dataset);
    else if (sharedResults != nullptr && &connection == defaultConnection)
      sharedResults->Fill(*provider, *dataset);
    else
      provider->Fill(*dataset);
  }
  // With Opening::Closed this is all the dataset receives: the provider waits in it, unbound, for
  // RefreshSQL.
  dataset->SetProvider(std::move(provider));
  return dataset;
}

// A dataset without a provider and one with another kind of provider both give a null cast, and so
// the same exception.
SqlProvider& ProviderOf(TDataSet* dataset) {
  TnClientDataSet& cds = CDS(dataset);
  auto* provider = dynamic_cast<SqlProvider*>(cds.Provider());
  if (!provider)
    throw Exception("O conjunto de dados '" + cds.Name() + "' não foi aberto pelos serviços de dados.");
  return *provider;
}

}  // namespace

void SetDefaultConnection(nrw::data::Connection* connection) { defaultConnection = connection; }

void SetSharedResults(nrw::data::SharedResults* shared, bool ahead) {
  sharedResults = shared;
  // The flag means nothing without shared results, so SetSharedResults(nullptr, true) stores
  // false.
  sharedAhead = shared != nullptr && ahead;
}

nrw::data::Connection* DefaultConnection() {
  if (!defaultConnection) throw Exception("Nenhuma conexão com o banco de dados foi definida.");
  return defaultConnection;
}

std::unique_ptr<TDataSet> ExecutarSQL(const std::string& sql, TParams* params, bool abrir,
                                      bool usarRepositorio, int maxRegistros,
                                      const std::string& indexFieldNames,
                                      nrw::data::Connection* conexao, bool manterPreparado) {
  return Execute(
      sql, [params](SqlProvider& p) { p.BindParams(params); }, abrir ? Opening::Run : Opening::Closed,
      usarRepositorio, maxRegistros,
      indexFieldNames, conexao, manterPreparado);
}

std::unique_ptr<TDataSet> ExecutarSQL(const std::string& sql, const std::vector<Variant>& values,
                                      bool abrir, bool usarRepositorio, int maxRegistros,
                                      const std::string& indexFieldNames,
                                      nrw::data::Connection* conexao, bool manterPreparado) {
  // The captured reference is used only before Execute returns. With `abrir` false the values are
  // not looked at, so a wrong count raises only when RefreshSQL binds.
  return Execute(
      sql, [&values](SqlProvider& p) { p.BindValues(values); }, abrir ? Opening::Run : Opening::Closed,
      usarRepositorio, maxRegistros,
      indexFieldNames, conexao, manterPreparado);
}

std::unique_ptr<TDataSet> OpenEmpty(const std::string& sql) {
  // The false for usarRepositorio makes even a bare name count as SQL text, and the null
  // connection means a default one must be set.
  return Execute(
      sql, [](SqlProvider&) {}, Opening::Empty, false, -1, "", nullptr, false);
}

void RefreshSQL(TDataSet* dataset, TParams* params, bool /*posicionarPrimeiro*/) {
  SqlProvider& provider = ProviderOf(dataset);
  provider.BindParams(params);
  // Fill is called on the provider directly, past the shared results. Binding comes first, so a
  // binding that raises leaves the dataset's rows alone.
  provider.Fill(CDS(dataset));
}

void RefreshSQL(TDataSet* dataset, const std::vector<Variant>& values, bool /*posicionarPrimeiro*/) {
  SqlProvider& provider = ProviderOf(dataset);
  provider.BindValues(values);
  provider.Fill(CDS(dataset));
}

void AnteciparSQL(TDataSet* dataset, TParams* params) {
  SqlProvider& provider = ProviderOf(dataset);
  // Checked after ProviderOf, so a foreign dataset raises on every backend, but before binding, so
  // where nothing is sent ahead a missing parameter shows only at RefreshSQL.
  if (!provider.SendsAhead()) return;
  provider.BindParams(params);
  provider.Send();
}

void AnteciparSQL(TDataSet* dataset, const std::vector<Variant>& values) {
  SqlProvider& provider = ProviderOf(dataset);
  if (!provider.SendsAhead()) return;
  provider.BindValues(values);
  provider.Send();
}

TnClientDataSet& CDS(TDataSet* dataset) {
  // Must come before the cast: a null pointer casts to null, and the message below would then read
  // Name() through it.
  if (!dataset) throw Exception("Conjunto de dados não informado.");
  auto* cds = dynamic_cast<TnClientDataSet*>(dataset);
  if (!cds) throw Exception("O conjunto de dados '" + dataset->Name() + "' não é um TnClientDataSet.");
  return *cds;
}

void DestruirSQL(std::unique_ptr<TDataSet>& dataset) { dataset.reset(); }

std::string PegarSQL(const std::string& name) {
  // The text is run on the default connection, so it is that dialect's.
  const std::string dialect = defaultConnection ? defaultConnection->Dialect() : "";
  // Without a default connection the lookup goes on with an empty dialect instead of raising,
  // unlike ExecutarSQL.
  std::optional<nrw::data::StoredQuery> stored = nrw::data::Repository().Find(name, dialect);
  if (!stored) throw Exception("Consulta '" + name + "' não encontrada no repositório SQL.");
  // Records which query the text came from, so that a later ExecutarSQL given this text can still
  // carry the stored query's name in its errors.
  nrw::data::NoteStoredText(stored->name, stored->text);
  return stored->text;
}

int GrupoCalculo(const std::string& texto) {
  const std::string text = Trim(texto);
  int64_t code = 0;
  // An empty text skips the parse and leaves 0. The range is tested in 64 bits before the cast:
  // "3000000000" parses but exceeds 2147483647, so it raises rather than wrapping to another
  // group.
  if (!text.empty() && (!TryStrToInt64(text, code) || code < INT32_MIN || code > INT32_MAX))
    throw Exception("Grupo de cálculo inválido: '" + text + "'.");
  return static_cast<int>(code);
}

std::string EmpresasGrupoCalculo(int grupo, const std::string& empresas, bool somenteSelecionadas) {
  // Group 0 returns the text unparsed, so a malformed list is not reported here.
  if (grupo == 0) return empresas;
  // Parse the companies text before touching the database: a bad list is
  // the user's mistake whatever the group holds.
  const bool narrow = somenteSelecionadas && !Trim(empresas).empty();
  const nrw::data::IntervalList selected = nrw::data::ParseIntervalList(empresas);

  TParams params;
  params.CreateParam(TFieldType::ftInteger, "CodigoGrupoCalculo", TParamType::ptInput).SetAsInteger(grupo);
  std::unique_ptr<TDataSet> companies =
      ExecutarSQL("EmpresasGrupoCalculo01", &params, true, true, -1, "", nullptr, false);
  std::string list;
  for (companies->First(); !companies->Eof(); companies->Next()) {
    const int64_t code = companies->Fields(0).AsInteger();
    // For a group of 1, 3 and 7 and the text "3-8", company 1 is skipped and the list becomes
    // "3;7".
    if (narrow && !selected.Contains(code)) continue;
    if (!list.empty()) list += ';';
    list += std::to_string(code);
  }
  DestruirSQL(companies);
  // FilterInterval turns an empty text into no condition at all, whereas "1-0" becomes "Between 1
  // And 0", which matches no row.
  return list.empty() ? std::string(nrw::data::kEmptyIntervalList) : list;
}

}  // namespace Nutildb
