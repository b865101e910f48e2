// How the data services word an error, the same whatever engine runs the
// text: a statement's under its name, a command run directly under its own
// heading, and the refusals every backend makes alike.
#pragma once

#include <string>

namespace nrw::data {

// "Erro na consulta 'NAME': MESSAGE".
std::string QueryError(const std::string& name, const std::string& message);
// "Erro no comando SQL: MESSAGE", for a command run without a name.
std::string CommandError(const std::string& message);

// What QueryError says of a parameter index a statement does not have.
std::string NoParameterMessage(int index);
// What QueryError says of a text that holds no command, or more than one.
inline constexpr const char* kNoCommandMessage = "o texto não contém um comando SQL";
inline constexpr const char* kSecondCommandMessage = "o texto contém mais de um comando SQL";

}  // namespace nrw::data
