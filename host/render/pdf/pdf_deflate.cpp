#include "host/render/pdf/pdf_deflate.h"

#include <zlib.h>

#include "host/sysutils/per_thread.h"
#include "host/sysutils/sysutils.h"

namespace nrw::render::pdf {

namespace {

// One zlib stream per thread, reset for each page: compress2 sets up a
// stream of its own every call, about 270 KB that the allocator maps and
// the kernel zero-fills, and a profile of the demo at 10,000 cards had the
// kernel's page faults at 15 % of the run for it.
class Deflater {
 public:
  Deflater() {
    if (deflateInit(&stream_, kLevel) != Z_OK) throw Exception("memória insuficiente para comprimir a página.");
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  std::string Pack(std::string_view data) {
    std::string packed(deflateBound(&stream_, static_cast<uLong>(data.size())), '\0');
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream_.avail_in = static_cast<uInt>(data.size());
    stream_.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream_.avail_out = static_cast<uInt>(packed.size());
    const int status = deflate(&stream_, Z_FINISH);
    packed.resize(packed.size() - stream_.avail_out);
    deflateReset(&stream_);
    if (status != Z_STREAM_END) throw Exception("memória insuficiente para comprimir a página.");
    return packed;
  }

 private:
  // Level 3: the demo at 10,000 cards took 2.7 s of processor time with it
  // against 4.0 to 4.3 s at zlib's default level 6, for 18 % more bytes
  // (2.6 KB a page against 2.25); level 1 saved no more time.
  static constexpr int kLevel = 3;
  z_stream stream_{};
};

}  // namespace

std::string Deflate(std::string_view data) {
  static PerThread<Deflater> deflaters;
  return deflaters.Get().Pack(data);
}

}  // namespace nrw::render::pdf
