/*
 * Forks a child that redirects its own standard streams and then becomes the program, while the
 * parent waits and turns the raw wait status into an exit code or -1.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/run_program.h"

namespace ctps::test {

int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& out,
               const std::filesystem::path& err, const std::filesystem::path& folder) {
  std::vector<std::string> copies = args;
  std::vector<char*> argv;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0 || ::dup2(in, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
    // The output files are already open here, so a relative `out` or `err` is resolved in the
    // caller's folder, not in `folder`.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int raw = 0;
  while (::waitpid(child, &raw, 0) < 0) {
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

}  // namespace ctps::test
