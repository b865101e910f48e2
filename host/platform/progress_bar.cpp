// The progress line of a run on a terminal: its wording and its redrawing.
#include <algorithm>
#include <cmath>
#include <string>

#include "host/platform/platform.h"
#include "host/sysutils/format_float.h"

namespace nrw::platform {

namespace {

// Builds one line of progress text from counts and elapsed time, and redraws it in place on a
// stream. Show drops calls that come too soon after the last drawing, and passes the rest to
// FormatProgress with the time since construction. Finish, also run by the destructor, ends a
// drawn line with a newline.
std::string TwoDigits(long value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Hours appear only when nonzero: 65.4 s gives "01:05", 3725 s gives "1:02:05".
std::string Duration(double seconds) {
  const long total = std::lround(seconds);
  const long hours = total / 3600;
  const long minutes = (total / 60) % 60;
  const std::string mmss = TwoDigits(minutes) + ":" + TwoDigits(total % 60);
  return hours > 0 ? std::to_string(hours) + ":" + mmss : mmss;
}

}  // namespace

std::string FormatProgress(int done, int total, double elapsedSeconds) {
  constexpr int kBarWidth = 20;
  std::string text = "  " + std::to_string(done) + "/" + std::to_string(total) + " contratos";
  if (total > 0) {
    const double fraction = std::clamp(static_cast<double>(done) / total, 0.0, 1.0);
    // Truncated, not rounded, so 199 of 200 shows 19 cells and 99%; a full bar means done has
    // reached total.
    const int filled = static_cast<int>(fraction * kBarWidth);
    text += "  [" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(kBarWidth - filled), '.') + "]  " +
            std::to_string(static_cast<int>(fraction * 100)) + "%";
  }
  // Under a tenth of a second the rate is noise.
  if (elapsedSeconds >= 0.1 && done > 0) {
    const double rate = done / elapsedSeconds;
    text += "  " + FormatFloat("0.0", rate) + "/s";
    // Assumes the average rate holds: 30 of 120 in 10 s is 3/s, leaving "00:30". The done > 0 test
    // above keeps this divisor from being zero.
    if (total > done) text += "  restam " + Duration((total - done) / rate);
  }
  return text;
}

ProgressBar::ProgressBar(std::ostream& out, bool enabled)
    : out_(out), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Show(int done, int total) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first drawing and any call with done at or past total skip the 100 ms limit, so the final
  // count is shown.
  if (drawn_ && done < total && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // "\x1b[K" clears what a longer earlier line left behind.
  out_ << '\r' << FormatProgress(done, total, elapsed) << "\x1b[K" << std::flush;
}

void ProgressBar::Finish() {
  if (!drawn_) return;
  // Cleared so that the destructor adds no second newline after an explicit Finish.
  drawn_ = false;
  out_ << '\n' << std::flush;
}

}  // namespace nrw::platform
