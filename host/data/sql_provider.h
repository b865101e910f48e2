// The link between a client dataset and the query behind its rows: the
// prepared statement and the column types, so the data services can run the
// query again into the same dataset without parsing or preparing it anew.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/backend.h"
#include "host/data/result_columns.h"
#include "host/dataset/client_dataset.h"
#include "host/dataset/params.h"

namespace nrw::data {

// What one fill read: the columns as that run typed them and the rows in
// the query's own order, before any key list sorts them.
struct StoredResult {
  std::vector<ResultColumn> columns;
  nrw::dataset::ColumnStore rows;
};

class SqlProvider : public TObject {
 public:
  // Prepares `sql` (already in the connection's dialect) on `connection`,
  // which must outlive the provider. `keepPrepared` false drops the
  // statement after every fill and prepares it again for the next one.
  // Raises Exception as Connection::Prepare does.
  SqlProvider(Connection& connection, std::string name, std::string sql, std::string keyFieldNames,
              int maxRows, bool keepPrepared);
  ~SqlProvider() override;

  const std::string& QueryName() const { return name_; }
  // The text as prepared, the row limit, and the values bound last: with
  // the state of the database, what selects the rows a fill gives.
  const std::string& Text() const { return sql_; }
  int MaxRows() const { return maxRows_; }
  const std::vector<Variant>& Bound() const { return bound_; }
  const std::vector<ResultColumn>& Columns() const { return columns_; }

  // Each :Name takes the parameter of that name (case-insensitive); unused
  // parameters are ignored. Raises Exception "Erro na consulta 'X': o
  // parâmetro 'Y' não tem valor." for a :Name without one, and as
  // TParam::BoundValue does.
  void BindParams(const TParams* params);
  // The values in order of the parameters' first appearance. Raises
  // Exception "Erro na consulta 'X': ela tem N parâmetro(s), mas recebeu M
  // valor(es)." unless the counts agree.
  void BindValues(const std::vector<Variant>& values);

  // Whether Send spares this connection anything (Connection::SendsAhead).
  bool SendsAhead() const { return connection_.SendsAhead(); }
  // Sends the statement's execution with the values bound last ahead of
  // the Fill that reads its rows (Statement::Send).
  void Send() { Prepared().Send(); }

  // Runs the statement with the values bound last and gives the dataset its
  // rows: the first fill opens it with the key list, later fills keep its
  // key list and drop any range. When a run changes a column's type the
  // dataset is opened again with the new types, its key list restored.
  // Raises Exception with the backend's message, or naming the query and the
  // column for a value its type cannot hold (ToColumnValue); the dataset
  // then keeps the rows it had.
  // With `kept`, a copy of what the run read is left there too.
  void Fill(TnClientDataSet& dataset, StoredResult* kept = nullptr);
  // Gives the dataset the rows of `result`, which a fill of a provider of
  // the same text read with the same values on the same state of the
  // database, as a fill of this one would have: nothing runs. Later fills
  // run the statement as usual.
  void FillFrom(const StoredResult& result, TnClientDataSet& dataset);
  // Opens the dataset with the statement's columns and no rows, without
  // running it (PostgreSQL asks the server to describe it), for a run that
  // needs only the dataset's shape. A column typed by its values has none
  // to go by here, and takes the type an empty run would give it. Raises as
  // Fill does for a text the backend refuses. Later fills run the statement
  // as usual.
  void FillEmpty(TnClientDataSet& dataset);

 private:
  Statement& Prepared();
  // The steps of Fill, in order.
  void Describe(const Statement& statement);
  void PlanColumns();
  std::size_t ReadRows(Statement& statement, nrw::dataset::ColumnStore& store);
  void StoreWaitingColumns(nrw::dataset::ColumnStore& store);
  void GiveRows(TnClientDataSet& dataset, nrw::dataset::ColumnStore store);
  void AppendConverted(nrw::dataset::ColumnStore& store, int column, Variant value) const;
  bool StoreAsIs(nrw::dataset::ColumnStore& store, int column, const Statement::Cell& cell) const;

  Connection& connection_;
  std::string name_;
  std::string sql_;
  std::string keyFieldNames_;
  int maxRows_;
  bool keepPrepared_;
  std::unique_ptr<Statement> statement_;
  std::vector<ResultColumn> columns_;  // known from the first fill on
  bool described_ = false;
  std::vector<Variant> bound_;  // kept for a statement prepared again
  nrw::dataset::ColumnStore spare_;  // the store the dataset gave up, refilled next time
  // Values of columns whose type waits for a whole run, as the backend gave
  // them, until the run's last row.
  std::vector<std::vector<Variant>> pending_;
  enum class Plan : std::uint8_t { Convert, Widen, Wait };
  std::vector<TFieldType> types_;  // of the fill under way
  std::vector<Plan> plan_;
};

}  // namespace nrw::data
