// What OutputFile does alike on every platform: its failures and their
// messages.
#include "host/platform/file_errors.h"
#include "host/platform/output_file_buffer.h"
#include "host/platform/platform.h"
#include "host/sysutils/sysutils.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <utility>

namespace nrw::platform {

void RefuseTargetThatIsNoFile(const std::string& target, const std::filesystem::path& replaced) {
  const std::string what = NotARegularFile(Utf8String(replaced));
  if (what.empty()) return;
  throw Exception("Não é possível gravar a saída em '" + target + "': " + what +
                  "; a saída só vai para um arquivo comum, ou para um novo.");
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Failed() const { return buffer_ != nullptr && (buffer_->Error() != 0 || stream_.fail()); }

std::string OutputFile::FailureMessage() const {
  return buffer_ != nullptr && buffer_->Error() != 0 ? WriteError(target_, buffer_->Error())
                                                     : "Falha ao gravar '" + target_ + "'.";
}

void OutputFile::Attach(int fd, std::string tempPath) {
  fd_ = fd;
  tempPath_ = std::move(tempPath);
  buffer_ = std::make_unique<Buffer>(fd_);
  stream_.rdbuf(buffer_.get());
}

void OutputFile::WriteOut(int (*syncFile)(int), int (*closeFile)(int)) {
  stream_.flush();
  if (Failed()) Fail(FailureMessage());
  // On the disk before the rename: after a crash the target is the old file
  // or the whole new one, never a renamed file whose data was still cached.
  if (syncFile(fd_) != 0) Fail(WriteError(target_, errno));
  const int fd = fd_;
  fd_ = -1;
  if (closeFile(fd) != 0) Fail(WriteError(target_, errno));
}

void OutputFile::Fail(const std::string& message) {
  Discard();
  throw Exception(message);
}

}  // namespace nrw::platform
