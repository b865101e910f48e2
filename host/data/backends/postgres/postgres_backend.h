// The PostgreSQL backend: a server reached through libpq behind the
// Connection interface. Statements are prepared on the server once and run
// again with new values; values always travel as typed parameters.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "host/data/backend.h"

namespace nrw::data {

// How many released statements a connection keeps prepared on the server
// for the next prepare of the same text; one released beyond them leaves
// the server.
inline constexpr std::size_t kPostgresIdleStatements = 64;

// Connects with `conninfo`, anything libpq's PQconnectdb takes (keywords
// "host=... dbname=..." or a URI "postgresql://..."), and returns the
// connection, in UTF-8 and reading dates in ISO form. The caller owns it;
// it closes the session when destroyed, and must outlive every statement
// it prepared. It is used from one thread at a time. `conninfo` and
// `shownAs` are only read during the call.
//
// Raises Exception when libpq does not take the text ("Parâmetros de
// conexão com o PostgreSQL inválidos (SHOWN): libpq's reason"), when the
// server cannot be reached or refuses the session ("Não foi possível
// conectar ao PostgreSQL (SHOWN): libpq's reason") or when the session
// cannot be set up. SHOWN is `shownAs`, the caller's form of the text for
// messages, printed as given (the program passes the user's text with its
// secrets masked); left empty, the message names the server by the options
// libpq parsed, keyword=value, leaving out the secret ones and any read
// from a secret's text, and no parentheses at all when the text did not
// parse. libpq's reason, and the server's, are scrubbed of the secrets
// (ConninfoSecrets::Scrub): the text's own, whether libpq could read it or
// not, and any the connection took from elsewhere; where the reason quotes
// the whole text, SHOWN stands there instead ("***" without one).
std::unique_ptr<Connection> OpenPostgres(const std::string& conninfo, std::string_view shownAs = {});

// The field type of a PostgreSQL type OID: dates, time stamps, integers,
// floats and numeric, booleans; every other type is read as text.
TFieldType PostgresDeclaredType(unsigned int oid);

}  // namespace nrw::data
