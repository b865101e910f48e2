// Unit Nutildb: the host's data services as the plug-in calls them — run a
// stored query or an SQL text into a new client dataset, run it again with new
// values, release it, read a stored text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/backend.h"
#include "host/dataset/client_dataset.h"
#include "host/dataset/params.h"

namespace nrw::data {
class SharedResults;
}

namespace Nutildb {

// The connection the services use when a call passes none, one for each
// thread: every instance of the plug-in that runs at the same time runs on
// its own thread over its own connection. The host sets it on that thread
// before the plug-in runs there; nullptr clears it. The services do not own
// it: it must outlive every dataset made on it.
// DefaultConnection raises Exception "Nenhuma conexão com o banco de dados
// foi definida." when none is set.
void SetDefaultConnection(nrw::data::Connection* connection);
nrw::data::Connection* DefaultConnection();

// Results shared with the other instances that read the same state of the
// database (shared_results.h), for this thread: while it is set, the
// ExecutarSQL calls on the default connection that open their dataset take
// their rows through it; nullptr (as at first) runs every one. RefreshSQL
// always runs its query. Not owned: it must outlive the calls. `ahead`
// marks this thread's run as one ahead of the others, which waits for no
// query another thread runs (SharedResults::FillAhead).
void SetSharedResults(nrw::data::SharedResults* shared, bool ahead = false);

// Runs `sql` and returns a new open client dataset on its first row, owned by
// the caller (release it with DestruirSQL). Its name is the stored query's
// name; for a text, that of the stored query whose PegarSQL text it is or
// was made from by filling its %s, or else "texto SQL sobre" the tables it
// reads (query_naming.h). Column types come from the backend as
// result_columns.h tells (an expression of ISO dates is a date column).
//  sql            a stored-query name (letters, digits and '_' only, such as
//                 "FuncSalario05") or a whole SQL text with `:Name`
//                 parameters and braced macros (sql_macros.h).
//  params         each `:Name` of the text takes the value of the parameter of
//                 that name, matched without regard to case; parameters the
//                 text does not use are ignored; nullptr for none. A `:Name`
//                 without a parameter raises naming it and the query.
//  abrir          open the dataset now (false: prepare only; the dataset is
//                 then closed until RefreshSQL binds and runs it).
//  usarRepositorio  when `sql` is a plain name, read its text from the SQL
//                 repository; false takes `sql` as the SQL text itself.
//  maxRegistros   at most that many rows; -1 for all.
//  indexFieldNames  key list for the dataset; "" takes the stored query's
//                 `-- key:` line (a text without one keeps the SQL's order).
//  conexao        the connection; nullptr for the default one. It must
//                 outlive the dataset, which keeps its statement.
//  manterPreparado keep the prepared statement with the dataset, so that
//                 RefreshSQL runs it again without a new prepare (false:
//                 every RefreshSQL prepares the text again).
// Raises Exception for an unknown stored query ("Consulta 'X' não
// encontrada no repositório SQL."), an SQL error naming the query ("Erro na
// consulta 'FuncSalario05': no such column: x", the database's own words
// after the colon), a broken macro, a parameter without a value ("Erro na
// consulta 'X': o parâmetro 'Y' não tem valor.") or one its type cannot
// take, and for no connection at all as DefaultConnection does. Nothing is
// left behind by a call that raises.
std::unique_ptr<TDataSet> ExecutarSQL(const std::string& sql, TParams* params, bool abrir,
                                      bool usarRepositorio, int maxRegistros,
                                      const std::string& indexFieldNames,
                                      nrw::data::Connection* conexao, bool manterPreparado);
// Values form: the values are bound to the text's parameters in the order of
// their first appearance (a name used twice takes one value); a count that
// differs from the number of distinct parameters raises ("Erro na consulta
// 'X': ela tem N parâmetro(s), mas recebeu M valor(es).").
std::unique_ptr<TDataSet> ExecutarSQL(const std::string& sql, const std::vector<Variant>& values,
                                      bool abrir, bool usarRepositorio, int maxRegistros,
                                      const std::string& indexFieldNames,
                                      nrw::data::Connection* conexao, bool manterPreparado);

// The dataset ExecutarSQL(sql, nullptr, true, false, -1, "", nullptr, false)
// opens, with its columns and no rows, without running the query
// (SqlProvider::FillEmpty): for a run that needs only the dataset's shape.
// Raises as ExecutarSQL does for a text the backend refuses.
std::unique_ptr<TDataSet> OpenEmpty(const std::string& sql);

// Runs the dataset's own prepared statement again with new values and refills
// the same dataset object, on its first row; its key list stays, any range is
// dropped. No new parse, no new prepare. `posicionarPrimeiro` is accepted for
// the callers' sake; the dataset is always on its first row afterwards.
// Column positions stay. Only when this run settles or widens a column's
// type (a column that was all null, whole sums that now carry cents) is the
// dataset opened again with the new types: its TField objects are then new,
// so callers keep positions, not fields. Raises Exception for a dataset the
// services did not make ("O conjunto de dados 'X' não foi aberto pelos
// serviços de dados.", or as CDS raises), and as ExecutarSQL does; a
// refresh that fails leaves the dataset with the rows it had.
void RefreshSQL(TDataSet* dataset, TParams* params, bool posicionarPrimeiro);
void RefreshSQL(TDataSet* dataset, const std::vector<Variant>& values, bool posicionarPrimeiro);

// Binds the values to the dataset's prepared statement and sends its run to
// the database ahead, without waiting for the rows, so that the runs of
// several datasets travel together (PostgreSQL: one pipeline, one round trip
// for all of them rather than one each). The next RefreshSQL of the dataset
// takes those rows when it binds exactly the same values, and runs the query
// anew when it binds others; either way it gives the rows its values select.
// The query runs when it is sent: a command other than a query run on the
// connection in between (a change of data, a transaction's end) makes that
// RefreshSQL run it anew too. An error of the run is raised by that
// RefreshSQL, worded as RefreshSQL words it. Does nothing on SQLite, which
// has no round trip to spare. Raises Exception for a dataset the services
// did not make, and for a :Name without a parameter as RefreshSQL does.
void AnteciparSQL(TDataSet* dataset, TParams* params);
void AnteciparSQL(TDataSet* dataset, const std::vector<Variant>& values);

// The client-dataset view of a dataset made by the services: the same
// object, valid as long as it is. Raises Exception "Conjunto de dados não
// informado." for nullptr and "O conjunto de dados 'X' não é um
// TnClientDataSet." for another kind of dataset.
TnClientDataSet& CDS(TDataSet* dataset);

// Releases the dataset held in the variable and empties it; an empty
// variable is accepted.
void DestruirSQL(std::unique_ptr<TDataSet>& dataset);

// The stored text of a query of the SQL repository (without its key line), in
// the default connection's dialect when one is set (sql_repository.h).
// Raises Exception "Consulta 'X' não encontrada no repositório SQL." when absent.
std::string PegarSQL(const std::string& name);

// The calculation group a parameter's text names, blanks around it
// ignored: 0 (no group) for an empty text. Raises Exception "Grupo de
// cálculo inválido: 'TEXT'." for a text that is no whole number within an
// int.
int GrupoCalculo(const std::string& texto);

// The companies of a run: for group 0 the companies text as given; otherwise
// the companies of calculation group `grupo` (stored query
// "EmpresasGrupoCalculo01", on the default connection), as a list
// FilterInterval accepts ("1;3;7"). With `somenteSelecionadas` a given
// companies text narrows the group to those of its companies that belong to
// it. A group left without companies gives "1-0", an empty range, which
// selects no company whatever the codes (the empty text would select all).
// A companies text outside the interval grammar raises as FilterInterval does.
std::string EmpresasGrupoCalculo(int grupo, const std::string& empresas, bool somenteSelecionadas);

}  // namespace Nutildb
