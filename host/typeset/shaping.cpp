#include "host/typeset/shaping.h"

#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/sysutils/utf8.h"
#include "host/typeset/font_family.h"

namespace nrw::typeset {

namespace {

// Shards keep threads that shape different texts off each other's lock.
constexpr size_t kShards = 64;

// Buffers reused from one text to the next, one per thread shaping at the
// moment. A pool, not a thread_local buffer: in the Windows build (mingw-w64
// GCC 12) a harfbuzz buffer destroyed by a thread_local object as its thread
// ended corrupted the heap, and the next allocation crashed.
class BufferPool {
 public:
  BufferPool() = default;
  BufferPool(const BufferPool&) = delete;
  BufferPool& operator=(const BufferPool&) = delete;
  ~BufferPool() {
    for (hb_buffer_t* buffer : free_) hb_buffer_destroy(buffer);
  }
  hb_buffer_t* Take() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        hb_buffer_t* buffer = free_.back();
        free_.pop_back();
        return buffer;
      }
    }
    return hb_buffer_create();
  }
  void Give(hb_buffer_t* buffer) {
    const std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(buffer);
  }

 private:
  std::mutex mutex_;
  std::vector<hb_buffer_t*> free_;
};

// A buffer of the pool for as long as it lives.
class PooledBuffer {
 public:
  PooledBuffer() : buffer_(Pool().Take()) {}
  PooledBuffer(const PooledBuffer&) = delete;
  PooledBuffer& operator=(const PooledBuffer&) = delete;
  ~PooledBuffer() { Pool().Give(buffer_); }
  hb_buffer_t* get() const { return buffer_; }

 private:
  static BufferPool& Pool() {
    static BufferPool pool;
    return pool;
  }
  hb_buffer_t* buffer_;
};

// The glyphs of text[begin, begin + length) in `face`, the rest of the
// text being context; clusters are offsets in the whole text, lengths in
// font units times `scale`.
void ShapeRange(const Face& face, std::string_view text, uint32_t begin, uint32_t length, TextDirection direction,
                double scale, std::vector<Glyph>& out) {
  const PooledBuffer buffer;
  hb_buffer_t* b = buffer.get();
  hb_buffer_reset(b);
  hb_buffer_add_utf8(b, text.data(), static_cast<int>(text.size()), begin, static_cast<int>(length));
  // The report's texts are Portuguese, and a run of Hebrew or Arabic comes
  // with its direction; the script is read from the text itself. The
  // language is set even then: harfbuzz would take the process's locale.
  hb_buffer_set_direction(b, direction == TextDirection::RightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
  hb_buffer_set_language(b, hb_language_from_string("pt", -1));
  hb_buffer_guess_segment_properties(b);
  hb_shape(face.HbFont(), b, nullptr, 0);

  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &count);
  const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(b, &count);
  const auto scaled = [scale](hb_position_t value) {
    return scale == 1 ? value : static_cast<int32_t>(std::lround(value * scale));
  };
  for (unsigned i = 0; i < count; ++i) {
    Glyph& glyph = out.emplace_back();
    glyph.id = info[i].codepoint;
    glyph.cluster = info[i].cluster;
    glyph.advance = scaled(position[i].x_advance);
    glyph.xOffset = scaled(position[i].x_offset);
    glyph.yOffset = scaled(position[i].y_offset);
  }
}

// Where the cluster of glyphs[i] ends in the text: the next cluster's
// start, whichever side of it its glyph is.
uint32_t ClusterEnd(const std::vector<Glyph>& glyphs, size_t i, size_t textSize) {
  auto end = static_cast<uint32_t>(textSize);
  for (const Glyph& other : glyphs)
    if (other.cluster > glyphs[i].cluster && other.cluster < end) end = other.cluster;
  return end;
}

// The fallback face for the cluster of glyphs[i], which `face` lacks, or
// nullptr (a control character, or none installed has it).
const Face* FallbackOf(const Face& face, std::string_view text, const Glyph& glyph) {
  if (glyph.cluster >= text.size()) return nullptr;
  size_t at = glyph.cluster;
  const char32_t character = Utf8Decode(text, at);
  if (character < 0x20 || (character >= 0x7F && character < 0xA0)) return nullptr;
  return face.FallbackFor(character);
}

std::shared_ptr<const ShapedRun> ShapeNow(const Face& face, std::string_view text, TextDirection direction) {
  auto run = std::make_shared<ShapedRun>();
  std::vector<Glyph>& glyphs = run->glyphs;
  ShapeRange(face, text, 0, static_cast<uint32_t>(text.size()), direction, 1, glyphs);
  if (std::any_of(glyphs.begin(), glyphs.end(), [](const Glyph& glyph) { return glyph.id == 0; })) {
    // Each stretch of clusters the face lacks and one fallback face has is
    // shaped again in that face, in their place.
    std::vector<Glyph> spliced;
    for (size_t i = 0; i < glyphs.size();) {
      const Face* fallback = glyphs[i].id == 0 ? FallbackOf(face, text, glyphs[i]) : nullptr;
      if (fallback == nullptr) {
        spliced.push_back(glyphs[i++]);
        continue;
      }
      uint32_t begin = glyphs[i].cluster;
      uint32_t end = ClusterEnd(glyphs, i, text.size());
      size_t next = i + 1;
      for (; next < glyphs.size(); ++next) {
        if (glyphs[next].cluster == glyphs[next - 1].cluster) continue;
        if (glyphs[next].id != 0 || FallbackOf(face, text, glyphs[next]) != fallback) break;
        begin = std::min(begin, glyphs[next].cluster);
        end = std::max(end, ClusterEnd(glyphs, next, text.size()));
      }
      const size_t from = spliced.size();
      ShapeRange(*fallback, text, begin, end - begin, direction,
                 static_cast<double>(face.UnitsPerEm()) / fallback->UnitsPerEm(), spliced);
      for (size_t g = from; g < spliced.size(); ++g) spliced[g].face = fallback;
      i = next;
    }
    glyphs = std::move(spliced);
  }
  for (const Glyph& glyph : glyphs) run->advance += glyph.advance;
  return run;
}

// A face, a direction and a text; looked up by a view, so finding a run
// allocates nothing.
struct RunKey {
  uint64_t face = 0;
  TextDirection direction = TextDirection::LeftToRight;
  std::string text;
};
struct RunKeyView {
  uint64_t face = 0;
  TextDirection direction = TextDirection::LeftToRight;
  std::string_view text;
};

struct RunKeyHash {
  using is_transparent = void;
  size_t operator()(const RunKeyView& key) const {
    const uint64_t mixed = key.face * 2 + (key.direction == TextDirection::RightToLeft ? 1 : 0);
    return std::hash<std::string_view>{}(key.text) ^ (mixed * 0x9E3779B97F4A7C15ULL);
  }
  size_t operator()(const RunKey& key) const { return (*this)(RunKeyView{key.face, key.direction, key.text}); }
};

struct RunKeyEqual {
  using is_transparent = void;
  static RunKeyView View(const RunKey& key) { return {key.face, key.direction, key.text}; }
  static RunKeyView View(const RunKeyView& key) { return key; }
  template <typename A, typename B>
  bool operator()(const A& a, const B& b) const {
    return View(a).face == View(b).face && View(a).direction == View(b).direction && View(a).text == View(b).text;
  }
};

using RunMap = std::unordered_map<RunKey, std::shared_ptr<const ShapedRun>, RunKeyHash, RunKeyEqual>;

}  // namespace

struct ShapeCache::Impl {
  // Two generations per shard: a run found in the older one moves to the
  // newer; when the newer is full, the older is dropped. Lookups stay
  // constant time, and the runs used lately are the ones kept.
  struct Shard {
    std::mutex mutex;
    RunMap recent;
    RunMap older;
  };
  // With the shard's lock held.
  void Keep(Shard& shard, RunKey key, const std::shared_ptr<const ShapedRun>& run) const {
    if (shard.recent.size() >= perGeneration) {
      shard.older = std::move(shard.recent);
      shard.recent = {};
    }
    shard.recent.emplace(std::move(key), run);
  }
  explicit Impl(size_t maxRuns) : perGeneration(std::max<size_t>(1, maxRuns / kShards / 2)) {}
  size_t perGeneration;
  std::array<Shard, kShards> shards;
};

ShapeCache::ShapeCache(size_t maxRuns) : impl_(std::make_unique<Impl>(maxRuns)) {}
ShapeCache::~ShapeCache() = default;

std::shared_ptr<const ShapedRun> ShapeCache::Shape(const Face& face, std::string_view text, TextDirection direction) {
  const RunKeyView view{face.Id(), direction, text};
  const size_t hash = RunKeyHash{}(view);
  Impl::Shard& shard = impl_->shards[(hash >> 7) % kShards];
  {
    const std::lock_guard<std::mutex> lock(shard.mutex);
    auto found = shard.recent.find(view);
    if (found != shard.recent.end()) return found->second;
    auto old = shard.older.find(view);
    if (old != shard.older.end()) {
      auto run = old->second;
      shard.older.erase(old);
      impl_->Keep(shard, RunKey{face.Id(), direction, std::string(text)}, run);
      return run;
    }
  }
  // Shaped outside the lock: two threads may shape the same text at once,
  // and the second simply keeps its own equal run.
  auto run = ShapeNow(face, text, direction);
  const std::lock_guard<std::mutex> lock(shard.mutex);
  impl_->Keep(shard, RunKey{face.Id(), direction, std::string(text)}, run);
  return run;
}

ShapeCache& ShapeCache::Shared() {
  static ShapeCache cache;
  return cache;
}

namespace {

// A plain pointer: nothing to destroy as the thread ends (see BufferPool).
thread_local ShapeCache* threadCache = nullptr;

}  // namespace

ShapeCache& ShapeCache::ForThisThread() { return threadCache != nullptr ? *threadCache : Shared(); }

ShapeCache::ThreadScope::ThreadScope(ShapeCache& cache) : before_(threadCache) { threadCache = &cache; }

ShapeCache::ThreadScope::~ThreadScope() { threadCache = before_; }

}  // namespace nrw::typeset
