// Joining the outputs of the slices of one run (run --slice K/N), given in
// their order, into the output of the whole run: one function per format,
// each in its own file, and what they share about reading a part.
//
// Every Merge* reads the parts in the order given and writes the joined
// document to `out`. It raises Exception, worded for the user and naming
// the part, when a part cannot be read, is not a whole output of its format
// (cut short, or not of the format at all), or ended cancelled or in error:
// a join of such a part would pass for a whole report. What was written to
// `out` by then is the caller's to throw away.
#pragma once

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/band_sink.h"

namespace ctps::merge {

void MergeJsonLines(const std::vector<std::string>& parts, std::ostream& out);
void MergeText(const std::vector<std::string>& parts, std::ostream& out);
void MergeHtml(const std::vector<std::string>& parts, std::ostream& out);
void MergePdf(const std::vector<std::string>& parts, std::ostream& out);

// The JSON lines sink's lines, told by how each starts
// (nrw::render::JsonLinesSink); JSON lines are these and nothing else.
enum class JsonLine { Band, PageEnd, BlankPage, Progress, End, Other };
JsonLine JsonLineKind(std::string_view line);
// Whether `start`, a file's first bytes, holds a text output's first page
// whole, or the note of a run that stopped before its first page ended: lines
// of UTF-8 text without control characters up to there.
bool StartsAsTextPages(std::string_view start);

// The part opened for reading, in binary. Raises Exception "Não foi
// possível ler a parte 'X': REASON".
std::ifstream OpenPart(const std::string& part);
// Raises Exception "Não foi possível ler a parte 'X': ..." when `in` failed
// other than at its end.
void CheckRead(const std::ifstream& in, const std::string& part);

// Raises Exception "A parte 'X' não é uma saída FORMAT inteira: WHAT."
[[noreturn]] void MalformedPart(const std::string& part, const std::string& format, const std::string& what);
// Raises Exception "A parte 'X' terminou cancelada pelo usuário; ..." or
// "A parte 'X' terminou em erro: MESSAGE; ...".
[[noreturn]] void PartEndedEarly(const std::string& part, nrw::report::RunEnd end, const std::string& message);
// How a run ended, read back from the note the page formats close a run
// that stopped early with (nrw::render::RunEndNote); nothing for a text that
// is no such note.
struct ReadEnd {
  nrw::report::RunEnd end;
  std::string message;
};
std::optional<ReadEnd> EndFromNote(const std::string& note);

// Numbers that count on across the parts (progress counts, sheets of the
// document): a part's numbers either go on from where the part before
// stopped, and are kept, or start again from 1 and are shifted past the
// parts before. A slice's output may have been written either way.
class Continuation {
 public:
  // The shift for the numbers of the next part, whose first number is
  // `first`; nothing when they neither go on nor start again.
  std::optional<long> ShiftFor(long first) const;
  // The last number of the part, shifted.
  void Ended(long last) { last_ = last; }
  long Last() const { return last_; }

 private:
  long last_ = 0;
};

}  // namespace ctps::merge
