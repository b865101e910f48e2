#include "host/data/sql_provider.h"

#include "host/data/next_card_ahead.h"
#include "host/data/query_errors.h"
#include "host/sysutils/date_time.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data {

SqlProvider::SqlProvider(Connection& connection, std::string name, std::string sql,
                         std::string keyFieldNames, int maxRows, bool keepPrepared)
    : connection_(connection), name_(std::move(name)), sql_(std::move(sql)),
      keyFieldNames_(std::move(keyFieldNames)), maxRows_(maxRows), keepPrepared_(keepPrepared) {
  bound_.resize(Prepared().ParameterNames().size());
}

SqlProvider::~SqlProvider() = default;

Statement& SqlProvider::Prepared() {
  if (!statement_) {
    statement_ = connection_.Prepare(sql_, name_);
    for (std::size_t i = 0; i < bound_.size(); ++i) statement_->Bind(static_cast<int>(i), bound_[i]);
  }
  return *statement_;
}

void SqlProvider::BindParams(const TParams* params) {
  Statement& statement = Prepared();
  const std::vector<std::string>& names = statement.ParameterNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const TParam* param = params ? params->FindParam(names[i]) : nullptr;
    if (!param)
      throw Exception(QueryError(name_, "o parâmetro '" + names[i] + "' não tem valor."));
    bound_[i] = param->BoundValue();
    statement.Bind(static_cast<int>(i), bound_[i]);
  }
}

void SqlProvider::BindValues(const std::vector<Variant>& values) {
  Statement& statement = Prepared();
  const std::size_t expected = statement.ParameterNames().size();
  if (values.size() != expected) {
    throw Exception(QueryError(name_, "ela tem " + std::to_string(expected) + " parâmetro(s), mas recebeu " +
                                          std::to_string(values.size()) + " valor(es)."));
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    bound_[i] = values[i];
    statement.Bind(static_cast<int>(i), values[i]);
  }
}

// The value as its column holds it, straight into the store, when it needs
// no conversion but a date's; false leaves it to the general way, which also
// words the error of a value the column refuses.
bool SqlProvider::StoreAsIs(nrw::dataset::ColumnStore& store, int c, const Statement::Cell& cell) const {
  const TFieldType type = columns_[static_cast<std::size_t>(c)].type;
  switch (cell.kind) {
    case Statement::Cell::Kind::Null:
      store.AppendNull(c);
      return true;
    case Statement::Cell::Kind::Integer:
      if (type != TFieldType::ftInteger) return false;
      store.AppendWhole(c, cell.integer);
      return true;
    case Statement::Cell::Kind::Float:
      if (type != TFieldType::ftFloat) return false;
      store.AppendReal(c, cell.real);
      return true;
    case Statement::Cell::Kind::Text: {
      if (type == TFieldType::ftString) {
        store.AppendText(c, cell.text);
        return true;
      }
      if (type != TFieldType::ftDate && type != TFieldType::ftDateTime) return false;
      TDateTime d = 0;
      bool hasTime = false;
      if (!TryParseIsoDateTime(cell.text, d, &hasTime)) return false;
      // A date column holds days only, as a DATE of PostgreSQL does.
      store.AppendDay(c, type == TFieldType::ftDate && hasTime ? DateOf(d) : d);
      return true;
    }
  }
  return false;
}

// Any value, as its column's type holds it.
void SqlProvider::AppendConverted(nrw::dataset::ColumnStore& store, int c, Variant value) const {
  const ResultColumn& column = columns_[static_cast<std::size_t>(c)];
  if (HoldsAsIs(value, column)) {
    store.Append(c, value);
  } else {
    store.Append(c, ToColumnValue(std::move(value), column, name_));
  }
}

void SqlProvider::Fill(TnClientDataSet& dataset, StoredResult* kept) {
  Statement& statement = Prepared();
  if (NextCardAhead* ahead = NextCardAhead::Current()) ahead->BeforeRun(connection_, name_, sql_, bound_);
  statement.Execute();
  Describe(statement);
  PlanColumns();
  // The store the dataset gave up last time is refilled, keeping its memory.
  nrw::dataset::ColumnStore store = std::move(spare_);
  store.Reset(types_);
  const std::size_t count = ReadRows(statement, store);
  if (!keepPrepared_) statement_.reset();
  StoreWaitingColumns(store);
  store.Seal(count);
  if (kept != nullptr) *kept = {columns_, store.Copy()};
  GiveRows(dataset, std::move(store));
}

void SqlProvider::FillFrom(const StoredResult& result, TnClientDataSet& dataset) {
  columns_ = result.columns;
  described_ = true;
  GiveRows(dataset, result.rows.Copy());
}

void SqlProvider::FillEmpty(TnClientDataSet& dataset) {
  Describe(Prepared());
  PlanColumns();
  nrw::dataset::ColumnStore store;
  store.Reset(types_);
  StoreWaitingColumns(store);
  store.Seal(0);
  GiveRows(dataset, std::move(store));
  // The column types wait for a real run's values.
  columns_.clear();
  described_ = false;
}

// Read once the statement has run with values: a server types the
// parameters from them, and a column may take its type from one.
void SqlProvider::Describe(const Statement& statement) {
  if (described_) return;
  for (int c = 0; c < statement.ColumnCount(); ++c) {
    const TFieldType declared = statement.DeclaredType(c);
    columns_.push_back({statement.ColumnName(c), declared, declared});
  }
  described_ = true;
}

// What each column does with a value, settled once a fill: wait for the
// run's end, watch for a fraction, or just convert.
void SqlProvider::PlanColumns() {
  types_.clear();
  plan_.clear();
  for (const ResultColumn& column : columns_) {
    types_.push_back(column.type);
    plan_.push_back(TypedByAllValues(column)                 ? Plan::Wait
                    : column.declared == TFieldType::ftInteger ? Plan::Widen
                                                               : Plan::Convert);
  }
  pending_.resize(columns_.size());
  for (std::vector<Variant>& values : pending_) values.clear();
}

std::size_t SqlProvider::ReadRows(Statement& statement, nrw::dataset::ColumnStore& store) {
  const int columnCount = static_cast<int>(columns_.size());
  std::size_t count = 0;
  Statement::Cell cell;
  try {
    while (maxRows_ < 0 || static_cast<int>(count) < maxRows_) {
      if (!statement.Step()) break;
      for (int c = 0; c < columnCount; ++c) {
        const auto at = static_cast<std::size_t>(c);
        if (plan_[at] != Plan::Wait && statement.Peek(c, cell) && StoreAsIs(store, c, cell)) continue;
        Variant value = statement.Column(c);
        if (plan_[at] == Plan::Wait) {
          pending_[at].push_back(std::move(value));
          continue;
        }
        ResultColumn& column = columns_[at];
        if (plan_[at] == Plan::Widen && WidenForValue(column, value)) {
          store.Convert(c, column.type);
          plan_[at] = Plan::Convert;
        }
        AppendConverted(store, c, std::move(value));
      }
      ++count;
    }
  } catch (...) {
    statement.Reset();
    throw;
  }
  // Cut short by maxRows: let go of the engine's hold on the rest.
  statement.Reset();
  return count;
}

// The columns whose type waited for the run's last row: typed now, and
// their values stored.
void SqlProvider::StoreWaitingColumns(nrw::dataset::ColumnStore& store) {
  for (std::size_t at = 0; at < columns_.size(); ++at) {
    if (plan_[at] != Plan::Wait) continue;
    const int c = static_cast<int>(at);
    ResultColumn& column = columns_[at];
    SettleColumnType(column, pending_[at]);
    store.Convert(c, column.type);  // still empty: this only sets the type
    for (Variant& value : pending_[at]) {
      AppendConverted(store, c, std::move(value));
    }
    pending_[at].clear();
  }
}

// A run that changed a column's type opens the dataset again with the new
// types. Compared with the dataset's own fields, so that types settled by
// a run that then failed are not missed by the next.
void SqlProvider::GiveRows(TnClientDataSet& dataset, nrw::dataset::ColumnStore store) {
  const int columnCount = static_cast<int>(columns_.size());
  bool sameFields = dataset.Active() && dataset.FieldCount() == columnCount;
  for (int c = 0; sameFields && c < columnCount; ++c) {
    sameFields = dataset.Fields(c).DataType() == columns_[static_cast<std::size_t>(c)].type;
  }
  if (sameFields) {
    dataset.ReplaceStore(std::move(store), &spare_);
    return;
  }
  const std::string keys = dataset.Active() ? dataset.GetIndexFieldNames() : keyFieldNames_;
  std::vector<TFieldDef> defs;
  for (const ResultColumn& column : columns_) defs.push_back({column.name, column.type});
  dataset.OpenStore(std::move(defs), std::move(store));
  // Through the empty list, so the keys are applied to the new rows even if
  // the dataset kept its old list across Open.
  dataset.SetIndexFieldNames("");
  if (!keys.empty()) dataset.SetIndexFieldNames(keys);
  // A new key list keeps the current row; callers expect the first in key
  // order.
  dataset.First();
}

}  // namespace nrw::data
