// OutputFile's writer, shared by the platform units: both write through a C
// library descriptor.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <streambuf>
#include <vector>

#include "host/platform/platform.h"

namespace nrw::platform {

// Raises Exception "Não é possível gravar a saída em 'TARGET': é uma pasta."
// (um dispositivo, um pipe nomeado (FIFO), um soquete, ...) when the file an
// OutputFile would replace, `replaced` (TARGET with its links followed),
// exists and is no regular file: a report never takes the place of a device
// (/dev/null included), a FIFO's reader or a folder.
void RefuseTargetThatIsNoFile(const std::string& target, const std::filesystem::path& replaced);

// The temporary file's writer: a buffer written out with write(2) on the
// file's descriptor, which keeps the first error's errno for the message.
// On Linux it has the disk start on what it wrote every few megabytes, not
// waiting for it: the commit's fsync then finds little left to write, where
// it would otherwise write a large report's whole file after the run.
class OutputFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd), data_(64 * 1024) { Reset(); }
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  void Reset() { setp(data_.data(), data_.data() + data_.size()); }
  bool Drain() {
    if (error_ != 0) return false;
    for (const char* from = pbase(); from < pptr();) {
      const ssize_t written = ::write(fd_, from, static_cast<size_t>(pptr() - from));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        error_ = written < 0 ? errno : EIO;
        return false;
      }
      from += written;
      written_ += static_cast<std::uint64_t>(written);
    }
    Reset();
#if defined(__linux__)
    if (written_ - handedToDisk_ >= kHandToDiskBytes) {
      // Only a hint: a failure to write shows at the commit's fsync.
      ::sync_file_range(fd_, static_cast<off64_t>(handedToDisk_), static_cast<off64_t>(written_ - handedToDisk_),
                        SYNC_FILE_RANGE_WRITE);
      handedToDisk_ = written_;
    }
#endif
    return true;
  }

  static constexpr std::uint64_t kHandToDiskBytes = std::uint64_t{8} << 20;
  int fd_;
  std::vector<char> data_;
  int error_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t handedToDisk_ = 0;
};

}  // namespace nrw::platform
