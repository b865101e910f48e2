/*
 * Names an SQL text by matching it against texts recently handed out on the same thread, and falls
 * back to the tables it mentions. NoteStoredText cuts a stored text at its "%s" marks and puts it
 * at the front of a per-thread list. TextQueryName walks that list from the front and returns the
 * first name whose pieces fit, so a text must be noted first, on the same thread, to be
 * recognised.
 */
#include "host/data/query_naming.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string_view>
#include <utility>
#include <vector>

#include "host/sysutils/per_thread.h"
#include "host/sysutils/sysutils.h"

namespace nrw::data {
namespace {

struct HandedOut {
  std::string name;
  std::vector<std::string> pieces;  // the text cut at each "%s"
};

std::deque<HandedOut>& Recent() {
  static PerThread<std::deque<HandedOut>> recent;
  return recent.Get();
}

// Gives one piece more than there are marks, empty ones included, so the list always has a front
// and a back for MadeFrom: "a = %s" gives "a = " and "".
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t at = text.find("%s"); at != std::string::npos; at = text.find("%s", from)) {
    pieces.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

// True when `text` is the pieces with something (maybe nothing) between
// each two.
bool MadeFrom(std::string_view text, const std::vector<std::string>& pieces) {
  if (pieces.size() == 1) return text == pieces.front();
  const std::string& first = pieces.front();
  const std::string& last = pieces.back();
  // The size test comes first: it keeps the subtractions below from wrapping, and the two end
  // pieces from sharing characters. Pieces "ab" and "bc" do not make "abc", as 3 < 4.
  if (text.size() < first.size() + last.size() || text.substr(0, first.size()) != first ||
      text.substr(text.size() - last.size()) != last)
    return false;
  std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    // Taking the earliest place leaves the longest rest for later pieces, so no other place needs
    // trying.
    const std::size_t at = middle.find(pieces[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + pieces[i].size());
  }
  return true;
}

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// The words of the text, in order: runs of letters, digits, '_' and '.'.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!IsWordChar(text[i])) {
      words.emplace_back(1, text[i]);  // a mark: keeps "From (" from reading as a table
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && IsWordChar(text[i])) ++i;
    words.push_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace

void NoteStoredText(const std::string& name, const std::string& text) {
  std::deque<HandedOut>& recent = Recent();
  // A name noted again loses its old entry, so each name is listed once, with its latest text.
  recent.erase(std::remove_if(recent.begin(), recent.end(), [&name](const HandedOut& h) { return h.name == name; }),
               recent.end());
  recent.push_front({name, Pieces(text)});
  if (recent.size() > 64) recent.pop_back();
}

std::string TextQueryName(const std::string& text) {
  for (const HandedOut& stored : Recent())
    if (MadeFrom(text, stored.pieces)) return stored.name;
  std::vector<std::string> tables;
  const std::vector<std::string> words = Words(text);
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (!SameText(words[i], "From") && !SameText(words[i], "Join")) continue;
    std::size_t next = i + 1;
    while (next < words.size() && words[next].find_first_not_of(" \t\r\n") == std::string::npos) ++next;
    // After "From (" the next word is the mark "(", so nothing is taken here; the loop still
    // reaches a From inside the parentheses.
    if (next == words.size() || !IsWordChar(words[next][0]) || SameText(words[next], "Select") ||
        SameText(words[next], "Lateral"))
      continue;
    const bool known = std::any_of(tables.begin(), tables.end(),
                                   [&](const std::string& t) { return SameText(t, words[next]); });
    if (!known) tables.push_back(words[next]);
  }
  if (tables.empty()) return "texto SQL";
  std::string name = "texto SQL sobre ";
  for (std::size_t i = 0; i < tables.size(); ++i) name += (i == 0 ? "" : ", ") + tables[i];
  return name;
}

}  // namespace nrw::data
