// The HTML outputs of the slices joined into one document: the first part's
// head, every part's pages with their sheet numbers counting on, one end.
// The head carries the fonts (nrw::render::HtmlSink embeds its family's
// files there), so the join carries them once; a part whose head differs,
// fonts included, is another report and is refused.
// The sink writes one element a line (nrw::render::HtmlSink): the head up
// to <body>, a line that opens each page, the page's bands, then the end.
#include <string_view>

#include "app/merge/merge_parts.h"
#include "host/render/html_sink.h"

namespace ctps::merge {

namespace {

constexpr const char* kFormat = "HTML";
constexpr std::string_view kPageOpen = "<section class=\"page\" ";
constexpr std::string_view kSheet = "data-sheet=\"";
constexpr std::string_view kRunEnd = "<p class=\"run-end\"";

// The note's text as shown, for the message that names it.
std::string Unescaped(std::string_view html) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
  std::string text;
  for (size_t i = 0; i < html.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities)
      if (html.substr(i).starts_with(entity)) {
        text += c;
        i += entity.size();
        replaced = true;
        break;
      }
    if (!replaced) text += html[i++];
  }
  return text;
}

// The text between the element's opening tag and its closing one.
std::string_view Content(std::string_view line) {
  const size_t start = line.find('>');
  const size_t end = line.rfind("</");
  return start == std::string_view::npos || end == std::string_view::npos || end <= start
             ? std::string_view()
             : line.substr(start + 1, end - start - 1);
}

// The sheet number of a line that opens a page: where its digits start and
// end, and their value; nothing when it has none.
struct SheetNumber {
  size_t start = 0;
  size_t end = 0;
  long value = 0;
};
std::optional<SheetNumber> SheetOf(const std::string& line) {
  const size_t at = line.find(kSheet);
  if (at == std::string::npos) return std::nullopt;
  SheetNumber sheet{at + kSheet.size(), line.find('"', at + kSheet.size()), 0};
  if (sheet.end == std::string::npos || sheet.end == sheet.start ||
      line.find_first_not_of("0123456789", sheet.start) != sheet.end || sheet.end - sheet.start > 9)
    return std::nullopt;
  sheet.value = std::stol(line.substr(sheet.start, sheet.end - sheet.start));
  return sheet;
}

// The line with the sheet number after the card anchor ("folha-7") moved
// on by `shift`; a line without one as it is.
void ShiftAnchor(std::string& line, long shift) {
  const size_t at = line.find(nrw::render::kCardAnchor);
  if (at == std::string::npos) return;
  const size_t start = at + nrw::render::kCardAnchor.size();
  const size_t end = line.find_first_not_of("0123456789", start);
  if (end == std::string::npos || end == start || end - start > 9) return;
  line.replace(start, end - start, std::to_string(std::stol(line.substr(start, end - start)) + shift));
}

}  // namespace

void MergeHtml(const std::vector<std::string>& parts, std::ostream& out) {
  std::string firstHead;
  Continuation sheets;
  // Every part's lines of the table of contents, their anchors moved on as
  // the sheets are: one table at the end.
  std::string contents;
  for (const std::string& part : parts) {
    std::ifstream in = OpenPart(part);
    std::string head;
    bool inBody = false;
    bool ended = false;
    bool shiftKnown = false;
    bool inContents = false;
    long shift = 0;
    std::string line;
    // The pages are written as they are read; the caller throws the output
    // away when a later line shows the part was not whole.
    while (!ended && std::getline(in, line)) {
      if (!inBody) {
        head += line + '\n';
        if (line != "<body>") continue;
        if (firstHead.empty()) {
          firstHead = head;
          out << head;
        } else if (head != firstHead) {
          MalformedPart(part, kFormat,
                        "o cabeçalho difere do da parte '" + parts.front() + "' (outro relatório ou outra página)");
        }
        inBody = true;
        continue;
      }
      if (line.starts_with(kPageOpen)) {
        const std::optional<SheetNumber> sheet = SheetOf(line);
        if (!sheet) MalformedPart(part, kFormat, "uma página sem número de folha");
        if (!shiftKnown) {
          const std::optional<long> found = sheets.ShiftFor(sheet->value);
          if (!found) MalformedPart(part, kFormat, "as folhas não seguem as da parte anterior");
          shift = *found;
          shiftKnown = true;
        }
        sheets.Ended(sheet->value + shift);
        line.replace(sheet->start, sheet->end - sheet->start, std::to_string(sheet->value + shift));
        ShiftAnchor(line, shift);
      } else if (line == nrw::render::kContentsLink) {
        // The first part's link stands for the table of all.
        if (&part != &parts.front()) continue;
      } else if (line == nrw::render::kContentsOpen) {
        inContents = true;
        continue;
      } else if (inContents) {
        if (line == "</nav>") inContents = false;
        if (line.starts_with("<li>")) {
          ShiftAnchor(line, shift);
          contents += line + '\n';
        }
        continue;
      } else if (line.starts_with(kRunEnd)) {
        const std::string note = Unescaped(Content(line));
        const std::optional<ReadEnd> end = EndFromNote(note);
        PartEndedEarly(part, end ? end->end : nrw::report::RunEnd::Error, end ? end->message : note);
      } else if (line == "</body>") {
        ended = std::getline(in, line) && line == "</html>" && !std::getline(in, line);
        if (!ended) MalformedPart(part, kFormat, "o documento não fecha com </body></html>");
        continue;
      }
      out << line << '\n';
    }
    CheckRead(in, part);
    if (!inBody) MalformedPart(part, kFormat, "falta o cabeçalho do documento");
    if (!ended) MalformedPart(part, kFormat, "o documento não fecha (a saída foi cortada)");
  }
  out << nrw::render::kContentsOpen << '\n';
  if (contents.empty())
    out << nrw::render::kNoContents << '\n';
  else
    out << "<ol>\n" << contents << "</ol>\n";
  out << "</nav>\n</body>\n</html>\n";
}

}  // namespace ctps::merge
