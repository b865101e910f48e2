#include "host/platform/file_errors.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/platform/platform.h"

namespace nrw::platform {

// The reason of a failed file operation in the user's words: the C library
// speaks English whatever the user does, so the reasons a user can act on
// are worded here, and the rare rest is passed on as the library gives it.
std::string ReasonOf(int error) {
  switch (error) {
    case ENOENT: return "arquivo ou pasta inexistente";
    case ENOTDIR: return "uma parte do caminho não é uma pasta";
    case EISDIR: return "o caminho é uma pasta";
    case EACCES:
    case EPERM: return "sem permissão";
    case ENOSPC: return "disco cheio";
#ifdef EDQUOT
    case EDQUOT: return "cota de disco esgotada";
#endif
    case EROFS: return "sistema de arquivos somente para leitura";
    case ENAMETOOLONG: return "nome de arquivo longo demais";
    case EIO: return "erro de entrada e saída";
    case EFBIG: return "arquivo maior que o tamanho permitido";
    case ELOOP: return "ligações simbólicas demais no caminho";
    default: return std::strerror(error);
  }
}

std::string NotARegularFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path file = Utf8Path(path);
  const fs::file_status status = fs::status(file, error);
  if (!fs::exists(status))
    return fs::is_symlink(fs::symlink_status(file, error)) ? "é uma ligação simbólica que não leva a arquivo nenhum"
                                                          : "";
  switch (status.type()) {
    case fs::file_type::regular: return "";
    case fs::file_type::directory: return "é uma pasta";
    case fs::file_type::character:
    case fs::file_type::block: return "é um dispositivo";
    case fs::file_type::fifo: return "é um pipe nomeado (FIFO)";
    case fs::file_type::socket: return "é um soquete";
    default: return "não é um arquivo comum";
  }
}

std::string WriteError(const std::string& target, int error) {
  return "Não foi possível gravar '" + target + "': " + ReasonOf(error);
}

std::string SystemError(const std::string& doing) { return doing + ": " + ReasonOf(errno); }

std::string IncompleteLibrary(std::uint64_t size, std::uint64_t described) {
  return "o arquivo está incompleto (tem " + std::to_string(size) + " bytes, e seus cabeçalhos descrevem " +
         std::to_string(described) + "); reinstale-o";
}

}  // namespace nrw::platform
