// The progress line of a run on a terminal: its wording and its redrawing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "host/platform/terminal_width.h"
#include "host/sysutils/format_float.h"
#include "host/sysutils/sysutils.h"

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

int TerminalColumns(int fd) {
  if (const int columns = WindowColumns(fd); columns > 0) return columns;
  int64_t columns = 0;
  if (const char* text = std::getenv("COLUMNS"); text != nullptr && TryStrToInt64(text, columns) && columns > 0 &&
                                                 columns <= 10000)
    return static_cast<int>(columns);
  return 80;
}

std::string FormatProgress(int done, int total, double elapsedSeconds, int columns) {
  constexpr int kBarWidth = 20;
  // The pieces in the order they are shown, each with the rank of what it
  // tells: a narrow line drops the lowest first (the bar, the rate, the
  // time left, the word "contratos", the share done), never the count.
  struct Piece {
    std::string text;
    int rank;
  };
  std::vector<Piece> pieces;
  pieces.push_back({"  " + std::to_string(done) + "/" + std::to_string(total), 5});
  pieces.push_back({" contratos", 3});
  if (total > 0) {
    const double fraction = std::clamp(static_cast<double>(done) / total, 0.0, 1.0);
    const int filled = static_cast<int>(fraction * kBarWidth);
    pieces.push_back({"  [" + std::string(static_cast<size_t>(filled), '#') +
                          std::string(static_cast<size_t>(kBarWidth - filled), '.') + "]",
                      0});
    pieces.push_back({"  " + std::to_string(static_cast<int>(fraction * 100)) + "%", 4});
  }
  // Under a tenth of a second the rate is noise.
  if (elapsedSeconds >= 0.1 && done > 0) {
    const double rate = done / elapsedSeconds;
    pieces.push_back({"  " + FormatFloat("0.0", rate) + "/s", 1});
    if (total > done) pieces.push_back({"  restam " + Duration((total - done) / rate), 2});
  }
  // The last column stays free: a terminal that wraps as soon as it is
  // written would move the line down. Every piece is ASCII, a column a byte.
  const size_t room = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
  const auto length = [&pieces] {
    size_t sum = 0;
    for (const Piece& piece : pieces) sum += piece.text.size();
    return sum;
  };
  for (int rank = 0; rank < 5 && length() > room; ++rank)
    std::erase_if(pieces, [rank](const Piece& piece) { return piece.rank == rank; });
  std::string text;
  for (const Piece& piece : pieces) text += piece.text;
  if (text.size() > room) text.resize(room);
  return text;
}

ProgressBar::ProgressBar(std::ostream& out, bool enabled)
    : out_(out), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Show(int done, int total) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && done < total && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  drawn_ = true;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  // "\x1b[K" clears what a longer earlier line left behind.
  out_ << '\r' << FormatProgress(done, total, elapsed, TerminalColumns(2)) << "\x1b[K" << std::flush;
}

void ProgressBar::Finish() {
  if (!drawn_) return;
  // Cleared so that the destructor adds no second newline after an explicit Finish.
  drawn_ = false;
  out_ << '\n' << std::flush;
}

}  // namespace nrw::platform
