// Starting a program as a user's shell would, on every platform: its
// arguments passed as they are, standard input empty, standard output and
// error into files, in a chosen folder; its exit status back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ctps::test {

// `args[0]` is the program. Returns its exit status, or -1 when it could not
// be started or did not exit normally (a signal).
int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& out,
               const std::filesystem::path& err, const std::filesystem::path& folder = {});

#if defined(_WIN32)
// The program started as RunProgram starts it, not waited for: its process
// handle (a HANDLE, which the caller closes), or nullptr when it could not
// be started.
void* StartProgram(const std::vector<std::string>& args, const std::filesystem::path& out,
                   const std::filesystem::path& err, const std::filesystem::path& folder = {});
#endif

}  // namespace ctps::test
