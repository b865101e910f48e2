// Text shaped by harfbuzz into glyphs, kept in a bounded cache: a report
// draws the same few thousand texts (captions, dates, names) on page after
// page, and shaping each once is what makes measuring and printing cheap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/typeset/bidi_order.h"

namespace nrw::typeset {

class Face;

// One glyph as harfbuzz placed it; every length is in font units.
struct Glyph {
  uint32_t id = 0;       // glyph id in the face (0: the face lacks the character)
  int32_t advance = 0;   // horizontal advance
  int32_t xOffset = 0;
  int32_t yOffset = 0;
  uint32_t cluster = 0;  // byte offset in the text of the character(s) it draws
  // The face it is drawn from when not the run's own: a fallback for a
  // character that face lacks (Face::FallbackFor). Its lengths are still in
  // the run's face's units.
  const Face* face = nullptr;
};

// The glyphs come left to right as drawn: a right-to-left run's from its
// text's end back to its start, its clusters descending.

struct ShapedRun {
  std::vector<Glyph> glyphs;
  int64_t advance = 0;  // the sum of the glyphs' advances
};

// Thread-safe: page-building threads shape through one cache. A thread that
// does a long stretch of work of its own (a slice of a split run) gives
// itself a cache of its own (ThreadScope): its look-ups then take no lock
// another thread wants, and the runs it drops are its own to free.
class ShapeCache {
 public:
  // Keeps at most about `maxRuns` runs; older ones are dropped first.
  explicit ShapeCache(size_t maxRuns = 1 << 16);
  ~ShapeCache();
  ShapeCache(const ShapeCache&) = delete;
  ShapeCache& operator=(const ShapeCache&) = delete;

  // The run of `text` (valid UTF-8, of one direction: a run of
  // BidiText::VisualRuns) in `face`. The run stays valid while the caller
  // holds it, even once the cache has dropped it.
  std::shared_ptr<const ShapedRun> Shape(const Face& face, std::string_view text,
                                         TextDirection direction = TextDirection::LeftToRight);

  // The cache every part of the process shares.
  static ShapeCache& Shared();

  // The calling thread's cache: the one its innermost ThreadScope gave it,
  // or the shared one.
  static ShapeCache& ForThisThread();

  // While it lives, ForThisThread() on the thread that made it is `cache`.
  class ThreadScope {
   public:
    explicit ThreadScope(ShapeCache& cache);
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

   private:
    ShapeCache* before_;
  };

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nrw::typeset
