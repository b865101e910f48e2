#include "host/data/sql_provider.h"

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
      throw Exception("Erro na consulta '" + name_ + "': o parâmetro '" + names[i] + "' não tem valor.");
    bound_[i] = param->BoundValue();
    statement.Bind(static_cast<int>(i), bound_[i]);
  }
}

void SqlProvider::BindValues(const std::vector<Variant>& values) {
  Statement& statement = Prepared();
  const std::size_t expected = statement.ParameterNames().size();
  if (values.size() != expected) {
    throw Exception("Erro na consulta '" + name_ + "': ela tem " + std::to_string(expected) +
                    " parâmetro(s), mas recebeu " + std::to_string(values.size()) + " valor(es).");
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    bound_[i] = values[i];
    statement.Bind(static_cast<int>(i), values[i]);
  }
}

void SqlProvider::Fill(TnClientDataSet& dataset) {
  Statement& statement = Prepared();
  // The rows of the fill before last: their vectors are refilled in place
  // rather than allocated again for every run of a per-contract query.
  std::vector<TRow> rows = std::move(spare_);
  spare_.clear();
  std::size_t count = 0;
  statement.Execute();
  if (!described_) {
    // Read once the statement has run with values: a server types the
    // parameters from them, and a column may take its type from one.
    for (int c = 0; c < statement.ColumnCount(); ++c) {
      const TFieldType declared = statement.DeclaredType(c);
      columns_.push_back({statement.ColumnName(c), declared, declared});
    }
    described_ = true;
  }
  const int columnCount = static_cast<int>(columns_.size());
  while (maxRows_ < 0 || static_cast<int>(count) < maxRows_) {
    if (!statement.Step()) break;
    if (count == rows.size()) rows.emplace_back().reserve(columns_.size());
    TRow& row = rows[count++];
    row.clear();
    for (int c = 0; c < columnCount; ++c) row.push_back(statement.Column(c));
  }
  rows.resize(count);
  // Cut short by maxRows: let go of the engine's hold on the rest.
  statement.Reset();
  if (!keepPrepared_) statement_.reset();

  const bool typesChanged = SettleColumnTypes(columns_, rows);
  for (TRow& row : rows) {
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      if (!HoldsAsIs(row[c], columns_[c])) row[c] = ToColumnValue(std::move(row[c]), columns_[c], name_);
    }
  }

  if (dataset.Active() && !typesChanged) {
    dataset.ReplaceRows(std::move(rows), &spare_);
    return;
  }
  const std::string keys = dataset.Active() ? dataset.GetIndexFieldNames() : keyFieldNames_;
  std::vector<TFieldDef> defs;
  for (const ResultColumn& column : columns_) defs.push_back({column.name, column.type});
  dataset.Open(std::move(defs), std::move(rows));
  // Through the empty list, so the keys are applied to the new rows even if
  // the dataset kept its old list across Open.
  dataset.SetIndexFieldNames("");
  if (!keys.empty()) dataset.SetIndexFieldNames(keys);
  // A new key list keeps the current row; callers expect the first in key
  // order.
  dataset.First();
}

}  // namespace nrw::data
