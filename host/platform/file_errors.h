// The reasons of failed file operations, worded for the user; shared by the
// platform units.
#pragma once

#include <cstdint>
#include <string>

namespace nrw::platform {

// The reason for an errno value ("sem permissão", "disco cheio", ...).
std::string ReasonOf(int error);
// "DOING: REASON" for the errno of the call that just failed.
std::string SystemError(const std::string& doing);
// "Não foi possível gravar 'TARGET': REASON".
std::string WriteError(const std::string& target, int error);

// Why a shared library's file is refused before the loader maps it.
inline constexpr char kNotALibrary[] = "não é uma biblioteca compartilhada";
inline constexpr char kOtherArchitecture[] = "é uma biblioteca de outra arquitetura";
// "o arquivo está incompleto (tem SIZE bytes, e seus cabeçalhos descrevem
// DESCRIBED); reinstale-o": a file cut short, as by an interrupted install.
std::string IncompleteLibrary(std::uint64_t size, std::uint64_t described);

}  // namespace nrw::platform
