#include "app/merge/merge_parts.h"

#include <cerrno>

#include "host/platform/platform.h"
#include "host/render/run_end_note.h"
#include "host/sysutils/sysutils.h"

namespace ctps::merge {

namespace {

std::string ReadFailure(const std::string& part, int error) {
  return "Não foi possível ler a parte '" + part + "': " + nrw::platform::ErrorReason(error);
}

}  // namespace

std::ifstream OpenPart(const std::string& part) {
  errno = 0;
  std::ifstream in(nrw::platform::Utf8Path(part), std::ios::binary);
  if (!in) throw Exception(ReadFailure(part, errno != 0 ? errno : ENOENT));
  return in;
}

void CheckRead(const std::ifstream& in, const std::string& part) {
  if (in.bad()) throw Exception(ReadFailure(part, errno != 0 ? errno : EIO));
}

void MalformedPart(const std::string& part, const std::string& format, const std::string& what) {
  throw Exception("A parte '" + part + "' não é uma saída " + format + " inteira: " + what + ".");
}

void PartEndedEarly(const std::string& part, nrw::report::RunEnd end, const std::string& message) {
  const std::string how = end == nrw::report::RunEnd::Cancelled ? "terminou cancelada pelo usuário"
                                                                 : "terminou em erro: " + message;
  throw Exception("A parte '" + part + "' " + how +
                  "; a junção teria um relatório incompleto. Imprima essa parte de novo.");
}

std::optional<ReadEnd> EndFromNote(const std::string& note) {
  using nrw::report::RunEnd;
  if (note == nrw::render::RunEndNote(RunEnd::Cancelled, "")) return ReadEnd{RunEnd::Cancelled, ""};
  const std::string error = nrw::render::RunEndNote(RunEnd::Error, "");
  if (note.compare(0, error.size(), error) == 0) return ReadEnd{RunEnd::Error, note.substr(error.size())};
  return std::nullopt;
}

std::optional<long> Continuation::ShiftFor(long first) const {
  if (first == last_ + 1) return 0;
  if (first <= 1) return last_;
  return std::nullopt;
}

}  // namespace ctps::merge
