// The demo's own pseudo-random numbers (splitmix64): the same seed gives the
// same database on every machine and compiler, which std::rand and the
// standard distributions do not promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace nrw::demo {

class DemoRandom {
 public:
  explicit DemoRandom(uint64_t seed) : state_(seed) {}

  // A generator for one part of the data (a contract, say), independent of
  // how many numbers the other parts drew: contract i is the same whether
  // the database holds 40 contracts or 100,000.
  static DemoRandom For(uint64_t seed, uint64_t stream) {
    DemoRandom mixer(seed ^ (stream * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL));
    return DemoRandom(mixer.Next());
  }

  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // A whole number from lo to hi, both included. The modulo bias is far
  // below anything the demo could show.
  int Between(int lo, int hi) {
    const auto span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
    return lo + static_cast<int>(Next() % span);
  }

  bool Chance(int percent) { return Between(1, 100) <= percent; }

  template <typename T>
  const T& Pick(std::span<const T> items) {
    return items[static_cast<std::size_t>(Next() % items.size())];
  }

 private:
  uint64_t state_;
};

}  // namespace nrw::demo
