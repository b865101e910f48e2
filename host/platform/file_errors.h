// The reasons of failed file operations, worded for the user; shared by the
// platform units.
#pragma once

#include <string>

namespace nrw::platform {

// The reason for an errno value ("sem permissão", "disco cheio", ...).
std::string ReasonOf(int error);
// "DOING: REASON" for the errno of the call that just failed.
std::string SystemError(const std::string& doing);
// "Não foi possível gravar 'TARGET': REASON".
std::string WriteError(const std::string& target, int error);

}  // namespace nrw::platform
