// The HTML sink, fed bands by hand and read back as text: one page box per
// page, print CSS, placement in millimetres, escaping, and streaming.
#include "host/render/html_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/sysutils/sysutils.h"
#include "host/typeset/font_lookup.h"
#include "render/sink_test_support.h"

namespace nrw::render {
namespace {

using test::Cell;
using test::Feeder;
using test::MakeBand;

using report::Align;
using report::BandDef;
using report::CellDef;
using report::PageDef;
using report::PrintedBand;
using report::RunEnd;

// Drives the HTML sink as a report run would and checks the text it leaves in a string stream. The
// calls follow a fixed order: BeginDocument, then for each page a Page, its printed bands and
// EndPage, and EndDocument last. A Feeder passes the pages and bands on to the sink, and PageBoxes
// cuts the resulting text into page elements, so that a test can tell what landed on which page.
// The tests cover placement, escaping, streaming, interrupted runs, embedded fonts, text direction
// and the table of contents.
struct PageBox {
  std::string openTag;
  std::string body;
};

// Returns the page elements in document order, with the opening tag kept apart from the content so
// that attributes and text can be checked separately. The search expects class to be the first
// attribute and takes the first closing tag after it, so it relies on page boxes not being nested.
std::vector<PageBox> PageBoxes(const std::string& html) {
  std::vector<PageBox> boxes;
  size_t at = 0;
  while ((at = html.find("<section class=\"page\"", at)) != std::string::npos) {
    const size_t tagEnd = html.find('>', at);
    const size_t close = html.find("</section>", tagEnd);
    if (tagEnd == std::string::npos || close == std::string::npos) {
      // ADD_FAILURE records the error and goes on, which a function that returns a value needs,
      // since the ASSERT macros return without one. The boxes found so far are still returned.
      ADD_FAILURE() << "unclosed page box at " << at;
      break;
    }
    boxes.push_back(
        {html.substr(at, tagEnd + 1 - at), html.substr(tagEnd + 1, close - tagEnd - 1)});
    // Going on from the closing tag keeps the next search from finding the same box again.
    at = close;
  }
  return boxes;
}

// Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// A PageDef left at its defaults. The expectations below rest on 210 by 297 mm with margins of 12
// mm, which leaves a printable area of 186 by 273 mm.
const PageDef kA4;

// The document for a failure's message, the fonts' data left out.
std::string Shown(std::string html) {
  for (size_t at = html.find("base64,"); at != std::string::npos; at = html.find("base64,", at + 1)) {
    const size_t end = html.find('"', at);
    // The 7 is the length of "base64,", so the marker stays and the data up to the closing quote
    // is replaced. Because the marker stays, the loop has to search on from at + 1.
    if (end != std::string::npos) html.replace(at + 7, end - at - 7, "…");
  }
  return html;
}

// Three bands as a report page would have them. The cells of each fill the printable width of 186
// mm: 140 + 46 in the header, 186 in the caption and 30 + 120 + 36 in the detail.
struct Form {
  BandDef header = MakeBand(
      1, 10,
      {Cell(0, 0, 140, 10, Align::Left, true, 11), Cell(140, 0, 46, 10, Align::Right, false, 8)});
  BandDef caption = MakeBand(10, 6, {Cell(0, 0, 186, 6, Align::Left, true, 10)});
  BandDef detail =
      MakeBand(11, 5, {Cell(0, 0, 30, 5), Cell(30, 0, 120, 5), Cell(150, 0, 36, 5, Align::Right)});
};

TEST(HtmlSinkTest, OnePageBoxPerPageWithPrintCssAndTheBandsOfThatPage) {
  std::ostringstream out;
  Form form;
  {
    HtmlSink sink(out, "Atualização da CTPS");
    Feeder feed(sink);
    sink.BeginDocument(kA4);
    // Page numbers start again at 1 in the third entry while the sheet count goes on, so the last
    // box must carry page 1 and sheet 3.
    const std::vector<std::pair<int, std::string>> pages = {
        {1, "Salários"}, {2, "Férias"}, {1, "Rescisão"}};
    int sheet = 0;
    for (const auto& [page, section] : pages) {
      feed.Page(page, ++sheet);
      feed.Print(form.header, 12, {"Atualização da CTPS", "Página " + std::to_string(page)});
      feed.Print(form.caption, 22, {section});
      feed.Print(form.detail, 28, {"01/02/2024", "Ausência/Dispensa", "1.234,56"});
      feed.EndPage();
    }
    sink.EndDocument(RunEnd::Completed, "");
  }
  const std::string html = out.str();

  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("<title>Atualização da CTPS</title>"), std::string::npos);
  EXPECT_NE(html.find("@page { size: A4; margin: 12mm 12mm 12mm 12mm; }"), std::string::npos);
  EXPECT_NE(html.find("page-break-after: always"), std::string::npos);
  EXPECT_NE(html.find("font-family: \"DejaVu Sans\", \"Droid Sans Fallback\", sans-serif"), std::string::npos);
  // Self-contained: nothing fetched from elsewhere, the fonts included.
  for (const std::string outside : {"<link", "src=", "@import", "<script"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  // Both counts are equal only when each url( in the document opens a data URL.
  EXPECT_EQ(Count(html, "url("), Count(html, "url(\"data:"));
  EXPECT_TRUE(html.ends_with("</body>\n</html>\n")) << Shown(html);

  const std::vector<PageBox> boxes = PageBoxes(html);
  ASSERT_EQ(boxes.size(), 3u);
  const std::vector<std::string> tags = {R"(<section class="page" data-page="1" data-sheet="1">)",
                                         R"(<section class="page" data-page="2" data-sheet="2">)",
                                         R"(<section class="page" data-page="1" data-sheet="3">)"};
  const std::vector<std::string> sections = {"Salários", "Férias", "Rescisão"};
  for (size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(boxes[i].openTag);
    EXPECT_EQ(boxes[i].openTag, tags[i]);
    // With the brackets on both sides, the section name must be the whole text of its element and
    // not part of a longer one.
    EXPECT_NE(boxes[i].body.find(">" + sections[i] + "<"), std::string::npos);
    EXPECT_NE(boxes[i].body.find(">Ausência/Dispensa<"), std::string::npos);
    // The class value is left open on purpose, so that a band with further classes, such as "band
    // shade rule", is counted as well.
    EXPECT_EQ(Count(boxes[i].body, "class=\"band"), 3u);
    // A band written into the wrong page box would show up here as the section name of another
    // page.
    for (size_t j = 0; j < sections.size(); ++j) {
      if (j != i) {
        EXPECT_EQ(boxes[i].body.find(sections[j]), std::string::npos) << sections[j];
      }
    }
  }
  EXPECT_NE(boxes[1].body.find(">Página 2<"), std::string::npos);
  EXPECT_NE(boxes[2].body.find(">Página 1<"), std::string::npos);
}

// Bands are placed from the printable area's corner, so the same numbers
// work on screen (margins as padding) and on paper (margins from @page).
TEST(HtmlSinkTest, BandsAndCellsArePlacedInMillimetresInsideTheMargins) {
  // The first cell has height 0 and takes the band's 7 mm. The fourth would reach 150 + 60 = 210
  // mm and is cut at the printable width, leaving 186 - 150 = 36 mm. The fifth starts at 190 mm,
  // beyond that width, and is not printed at all.
  BandDef band =
      MakeBand(20, 7,
               {Cell(0, 0, 30, 0), Cell(30, 1, 50, 6, Align::Right, true, 8.5),
                Cell(80, 1, 40, 6, Align::Center), Cell(150, 0, 60, 7),  // past the right margin
                Cell(190, 0, 10, 7)});                                   // starts past it
  band.cells[2].box = true;
  band.lineBelow = true;
  band.shade = true;
  std::ostringstream out;
  HtmlSink sink(out);
  Feeder feed(sink);
  sink.BeginDocument(kA4);
  feed.Page(1, 1);
  // Positions are given from the paper's edge and written from the margin: 40.5 - 12 = 28.5 mm
  // here, and 280 - 12 = 268 mm for the partial band below.
  feed.Print(band, 40.5, {"a", "b", "c", "d", "e"});
  feed.PrintPart(band, 280, {"partida", "", "", "", ""}, 0, 5, 0);
  feed.EndPage();
  sink.EndDocument(RunEnd::Completed, "");
  const std::string html = out.str();

  // In the right-aligned cell the 0.8 mm inset is kept on the right, so its left value is 50 - 0.8
  // less the width of the text. The centred line in the 6 mm cell starts at (6 - 3.7) / 2 = 1.15
  // mm.
  const std::vector<std::string> expected = {
      R"(<div class="band shade rule" data-band="20" style="top: 28.5mm; height: 7mm">)",
      // Each line where the engine placed it inside its cell: 0.8 mm in, and
      // centred in the 7 mm box (a 9 pt line of DejaVu Sans is 3.7 mm).
      R"(<div class="cell" style="left: 0mm; top: 0mm; width: 30mm; height: 7mm; font-size: 9pt"><span style="left: 0.8mm; top: 1.65mm">a</span></div>)",
      R"(<div class="cell b" style="left: 30mm; top: 1mm; width: 50mm; height: 6mm; font-size: 8.5pt"><span style="left: 47.05mm; top: 1.25mm">b</span></div>)",
      R"(<div class="cell box" style="left: 80mm; top: 1mm; width: 40mm; height: 6mm; font-size: 9pt"><span style="left: 19.13mm; top: 1.15mm">c</span></div>)",
      R"(<div class="cell" style="left: 150mm; top: 0mm; width: 36mm; height: 7mm; font-size: 9pt"><span style="left: 0.8mm; top: 1.65mm">d</span></div>)",
      // The first piece of a band split between pages: its height on this
      // page, and no rule, which comes with the last piece.
      R"(<div class="band shade" data-band="20" style="top: 268mm; height: 5mm">)"};
  for (const std::string& piece : expected) {
    EXPECT_NE(html.find(piece), std::string::npos) << piece << "\nin\n" << Shown(html);
  }
  EXPECT_EQ(html.find(">e<"), std::string::npos) << "a cell past the margin was printed";
  EXPECT_EQ(html.find("ellipsis"), std::string::npos) << "nothing is shortened";
  // With content-box the padding is added to the width and height, so the box on screen measures
  // 186 + 24 = 210 by 273 + 24 = 297 mm, the full sheet.
  EXPECT_NE(html.find(".page { position: relative; box-sizing: content-box; width: 186mm; "
                      "height: 273mm; padding: 12mm 12mm 12mm 12mm;"),
            std::string::npos);
}

TEST(HtmlSinkTest, TextsAreEscapedAndMadeIntoOneLineOfValidUtf8) {
  struct Case {
    std::string value;
    std::string printed;
  };
  // Values are plain text, so an entity already in them is escaped once more. Line breaks and tabs
  // each become a space. Of malformed UTF-8, each rejected byte yields its own replacement
  // character: two for a sequence cut short or an overlong form, three for an encoded surrogate.
  // After a lone \xC3 the bracket survives, because only the lead byte is rejected.
  const std::vector<Case> cases = {
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"Silva & Filhos", "Silva &amp; Filhos"},
      {"\"aspas\" > 0", "&quot;aspas&quot; &gt; 0"},
      {"&amp; já escapado", "&amp;amp; já escapado"},
      {"Salários, Férias, Rescisão", "Salários, Férias, Rescisão"},
      {"linha\nnova\tcom\rquebras", "linha nova com quebras"},
      {"byte solto \xC3( aqui", "byte solto \xEF\xBF\xBD( aqui"},
      {"corte no fim \xE2\x82", "corte no fim \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"longo demais \xC0\xAF", "longo demais \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"metade de par \xED\xA0\x80", "metade de par \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"emoji \xF0\x9F\x98\x80 ok", "emoji \xF0\x9F\x98\x80 ok"},
  };
  const BandDef band = MakeBand(3, 5, {Cell(0, 0, 186, 5)});
  for (const Case& c : cases) {
    std::ostringstream out;
    // The title goes through escaping too, and is checked with each case.
    HtmlSink sink(out, "Tom & Jerry <b>");
    Feeder feed(sink);
    sink.BeginDocument(kA4);
    feed.Page(1, 1);
    feed.Print(band, 20, {c.value});
    feed.EndPage();
    sink.EndDocument(RunEnd::Completed, "");
    const std::string html = out.str();
    // The bracket in front and the two closing tags behind make this match the whole text, printed
    // as a single line.
    EXPECT_NE(html.find(">" + c.printed + "</span></div>"), std::string::npos)
        << "value: " << c.value << "\n"
        << Shown(html);
    EXPECT_NE(html.find("<title>Tom &amp; Jerry &lt;b&gt;</title>"), std::string::npos);
    EXPECT_EQ(html.find("<script"), std::string::npos) << c.value;
  }
}

TEST(HtmlSinkTest, EachPageReachesTheStreamWhenItEnds) {
  std::ostringstream out;
  Form form;
  HtmlSink sink(out);
  Feeder feed(sink);
  sink.BeginDocument(kA4);
  // The head must already be in the stream before the first page begins.
  EXPECT_NE(out.str().find("<body>"), std::string::npos) << "head held back";
  feed.Page(1, 1);
  feed.Print(form.caption, 20, {"Primeira folha"});
  feed.EndPage();
  // A copy of the text so far. After the second page it must still be an exact prefix, which shows
  // that the sink appends and does not go back to alter a finished page.
  const std::string afterFirst = out.str();
  ASSERT_EQ(PageBoxes(afterFirst).size(), 1u) << afterFirst;
  EXPECT_NE(PageBoxes(afterFirst)[0].body.find("Primeira folha"), std::string::npos);
  feed.Page(2, 2);
  feed.Print(form.caption, 20, {"Segunda folha"});
  feed.EndPage();
  EXPECT_EQ(out.str().rfind(afterFirst, 0), 0u) << "what was written changed";
  EXPECT_EQ(PageBoxes(out.str()).size(), 2u);
  sink.EndDocument(RunEnd::Completed, "");
}

// However a run ends the file is well-formed, with the page under way
// closed and no page box added for nothing.
TEST(HtmlSinkTest, EndedRunClosesThePageUnderWayAndTheDocument) {
  // The expected boxes are the ended pages plus one if a page is still open: two ended and one
  // interrupted give three. A completed run without pages gives none.
  struct Case {
    RunEnd end;
    int pagesEnded;
    bool bandOnOpenPage;
    size_t expectedBoxes;
  };
  const std::vector<Case> cases = {{RunEnd::Cancelled, 0, true, 1},
                                   {RunEnd::Cancelled, 2, false, 2},
                                   {RunEnd::Cancelled, 2, true, 3},
                                   {RunEnd::Error, 1, true, 2},
                                   {RunEnd::Completed, 0, false, 0}};
  Form form;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pagesEnded) + (c.bandOnOpenPage ? " + open page" : ""));
    std::ostringstream out;
    HtmlSink sink(out);
    Feeder feed(sink);
    sink.BeginDocument(kA4);
    for (int p = 1; p <= c.pagesEnded; ++p) {
      feed.Page(p, p);
      feed.Print(form.caption, 20, {"Folha " + std::to_string(p)});
      feed.EndPage();
    }
    // EndPage is left out here, so EndDocument has to close the page itself and keep the band
    // already printed on it.
    if (c.bandOnOpenPage) {
      feed.Page(c.pagesEnded + 1, c.pagesEnded + 1);
      feed.Print(form.caption, 20, {"Folha interrompida"});
    }
    // The message holds markup characters, so that the note below also shows whether they are
    // escaped.
    sink.EndDocument(c.end, c.end == RunEnd::Error ? "falha <grave>" : "");
    const std::string html = out.str();
    const std::vector<PageBox> boxes = PageBoxes(html);
    EXPECT_EQ(boxes.size(), c.expectedBoxes);
    // An element left open or closed twice would make these counts differ.
    EXPECT_EQ(Count(html, "<section"), Count(html, "</section>"));
    EXPECT_TRUE(html.ends_with("</body>\n</html>\n")) << Shown(html);
    if (c.bandOnOpenPage) {
      EXPECT_NE(boxes.back().body.find("Folha interrompida"), std::string::npos);
    }
    // After the last page, never inside it; the message escaped.
    const std::string note = c.end == RunEnd::Cancelled ? "*** Relatório cancelado pelo usuário."
                             : c.end == RunEnd::Error   ? "*** Erro: falha &lt;grave&gt;"
                                                        : "";
    const size_t at = html.find("<p class=\"run-end\" role=\"alert\">");
    if (note.empty()) {
      EXPECT_EQ(at, std::string::npos) << Shown(html);
    } else {
      ASSERT_NE(at, std::string::npos) << Shown(html);
      EXPECT_GT(at, html.rfind("</section>"));
      // The note must begin directly after the end of its opening tag, with nothing in between.
      EXPECT_EQ(html.substr(at).find(note), html.substr(at).find('>') + 1) << Shown(html);
    }
  }
}

// A numpunct that writes the way a Brazilian locale would.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character with the value 3, not the digit: it asks for groups of three digits.
  std::string do_grouping() const override { return "\3"; }
};

TEST(HtmlSinkTest, NumbersIgnoreTheStreamsLocale) {
  std::ostringstream out;
  // The locale takes ownership of the facet and deletes it, so the plain new needs no matching
  // delete.
  out.imbue(std::locale(std::locale::classic(), new CommaDecimals));
  // The band, page and sheet numbers have four digits to bring out a thousands separator, and the
  // sizes have fractions to bring out a decimal comma.
  const BandDef band = MakeBand(1234, 5.25, {Cell(10.5, 0, 20.75, 5.25, Align::Left, false, 7.5)});
  HtmlSink sink(out);
  Feeder feed(sink);
  sink.BeginDocument(kA4);
  feed.Page(1001, 2345);
  feed.Print(band, 13.5, {"x"});
  feed.EndPage();
  sink.EndDocument(RunEnd::Completed, "");
  const std::string html = out.str();
  for (
      const std::string piece :
      {R"(data-page="1001" data-sheet="2345")",
       R"(data-band="1234" style="top: 1.5mm; height: 5.25mm")",
       R"(style="left: 10.5mm; top: 0mm; width: 20.75mm; height: 5.25mm; font-size: 7.5pt")"}) {
    EXPECT_NE(html.find(piece), std::string::npos) << piece << "\n" << Shown(html);
  }
}

TEST(HtmlSinkTest, PageSizeAndMarginsComeFromThePageDefinition) {
  PageDef landscape;
  landscape.widthMm = 297;
  landscape.heightMm = 210;
  landscape.marginTopMm = 10;
  landscape.marginRightMm = 15.5;
  landscape.marginBottomMm = 8;
  landscape.marginLeftMm = 20;
  // The quote and the closing tag try to leave the CSS string and the style element. The expected
  // text drops the quote and the angle brackets and keeps the remaining characters.
  landscape.fontFamily = "DejaVu Sans Condensed\"</style>";
  std::ostringstream out;
  HtmlSink sink(out);
  // No page is fed, because the page rules are part of the head.
  sink.BeginDocument(landscape);
  sink.EndDocument(RunEnd::Completed, "");
  const std::string html = out.str();
  // Margins appear in the CSS order top, right, bottom, left. This size is written out in
  // millimetres, where the default page gives the name A4.
  EXPECT_NE(html.find("@page { size: 297mm 210mm; margin: 10mm 15.5mm 8mm 20mm; }"),
            std::string::npos)
      << Shown(html);
  // The printable area is 297 - 20 - 15.5 = 261.5 mm wide and 210 - 10 - 8 = 192 mm high.
  EXPECT_NE(html.find("width: 261.5mm; height: 192mm;"), std::string::npos) << Shown(html);
  EXPECT_NE(html.find("font-family: \"DejaVu Sans Condensed/style\", \"Droid Sans Fallback\", sans-serif"),
            std::string::npos)
      << "a family name cannot end the style element";
  EXPECT_EQ(Count(html, "</style>"), 1u);
  EXPECT_EQ(Count(html, "@font-face"), 0u) << "no such family is installed: the browser looks it up";
}

// The bytes a data URL carries.
std::string FromBase64(std::string_view text) {
  static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  uint32_t group = 0;
  int bits = 0;
  for (const char c : text) {
    // Padding ends the data, and the bits left over in group are dropped.
    if (c == '=') break;
    const size_t value = digits.find(c);
    // Returns the bytes decoded so far, so the comparison with the font file fails as well.
    if (value == std::string::npos) {
      ADD_FAILURE() << "not base64: " << c;
      return bytes;
    }
    group = (group << 6) | static_cast<uint32_t>(value);
    // Each digit adds six bits, and a byte is taken from the top once eight are there. For "TW",
    // 19 and 22 make 1238 with 12 bits; shifting right by 4 gives 77, the letter M, and 4 bits
    // wait for the next digit. Older bits that remain in group are removed by the mask.
    if ((bits += 6) >= 8) bytes += static_cast<char>((group >> (bits -= 8)) & 0xff);
  }
  return bytes;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The page draws with the faces the engine measured, whatever the
// browser's machine has installed: the family's two font files, whole, in
// the head, once however many pages follow.
TEST(HtmlSinkTest, TheFamilysFontFilesTravelInTheHead) {
  std::ostringstream out;
  {
    HtmlSink sink(out);
    Feeder feed(sink);
    sink.BeginDocument(kA4);
    // The pages use a bold cell only, yet the regular face is expected in the head as well.
    const BandDef band = MakeBand(1, 10, {Cell(0, 0, 100, 10, Align::Left, true)});
    for (int page = 1; page <= 3; ++page) {
      feed.Page(page, page);
      feed.Print(band, 12, {"Página " + std::to_string(page)});
      feed.EndPage();
    }
    sink.EndDocument(RunEnd::Completed, "");
  }
  const std::string html = out.str();
  const size_t body = html.find("<body>");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(Count(html, "@font-face"), 2u);
  // The last rule comes before the body, so both do.
  EXPECT_LT(html.rfind("@font-face"), body);

  // The expected files come from the same font lookup that the typesetting code offers, so no path
  // is fixed in the test.
  const typeset::FontFiles files = typeset::LookUpFontFiles(kA4.fontFamily);
  for (const auto& [weight, path] : {std::pair{400, files.regular}, {700, files.bold}}) {
    SCOPED_TRACE(path);
    const std::string rule = "@font-face { font-family: \"DejaVu Sans\"; font-weight: " + std::to_string(weight) +
                             "; src: url(\"data:font/ttf;base64,";
    const size_t at = html.find(rule);
    ASSERT_NE(at, std::string::npos);
    const size_t start = at + rule.size();
    const size_t end = html.find('"', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_TRUE(html.substr(end).starts_with("\") format(\"truetype\"); }\n"));
    const std::string embedded = FromBase64(std::string_view(html).substr(start, end - start));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole font files; the size
    // is shown instead.
    EXPECT_TRUE(embedded == FileBytes(path)) << embedded.size() << " bytes embedded";
  }
}

TEST(HtmlSinkTest, StreamThatFailsIsReported) {
  std::ostringstream out;
  Form form;
  HtmlSink sink(out);
  Feeder feed(sink);
  sink.BeginDocument(kA4);
  feed.Page(1, 1);
  feed.Print(form.caption, 20, {"texto"});
  // Setting the bit does not throw by itself, as the stream's exception mask is empty. The error
  // therefore has to come from the sink noticing the stream's state when the page ends.
  out.setstate(std::ios::badbit);
  try {
    feed.EndPage();
    // Reached only if EndPage returns normally. FAIL then leaves the test without throwing, so the
    // handler below is not involved.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("Erro ao gravar o arquivo HTML"), std::string::npos) << e.Message();
  }
}

// The text stays as stored (the browser orders it); a line of a paragraph
// that runs right to left says so, so that the browser gives it the order
// the PDF has, and a Portuguese line with Hebrew in it needs nothing.
TEST(HtmlSinkTest, RightToLeftTextStaysAsStoredAndSaysItsDirection) {
  // Two cells of 5 mm, one under the other, so each text is placed within its own cell and both
  // get the same top of 0.65 mm.
  const BandDef band = MakeBand(8, 10, {Cell(0, 0, 80, 5), Cell(0, 5, 80, 5)});
  std::ostringstream out;
  HtmlSink sink(out);
  Feeder feed(sink);
  sink.BeginDocument(kA4);
  feed.Page(1, 1);
  feed.Print(band, 20, {"שלום עולם", "Nome: שלום e mais"});
  feed.EndPage();
  sink.EndDocument(RunEnd::Completed, "");
  const std::string html = out.str();
  // The cell is left-aligned, and the line keeps its 0.8 mm inset from the left even though its
  // text runs from right to left.
  EXPECT_NE(html.find("<span dir=\"rtl\" style=\"left: 0.8mm; top: 0.65mm\">שלום עולם</span>"), std::string::npos)
      << Shown(html);
  EXPECT_NE(html.find("<span style=\"left: 0.8mm; top: 0.65mm\">Nome: שלום e mais</span>"), std::string::npos)
      << Shown(html);
}

// The table of contents: a link to it after <body>, an anchor on each
// card's first page, and at the end (where a streamed file can put it) a
// link per card to that anchor, its text escaped; hidden on paper.
TEST(HtmlSinkTest, TheContentsLinkEachCardToItsFirstPage) {
  std::ostringstream out;
  HtmlSink sink(out, "Cartões");
  Feeder feed(sink);
  Form form;
  sink.BeginDocument(kA4);
  // The first card takes two pages and the second one, so the cards start on sheets 1 and 3. The
  // second card leaves company empty, and its entry must then have no brackets after the name.
  const std::vector<std::pair<report::CardStart, int>> cards = {
      {{.registration = "Ficha 1", .employee = "Ana <Souza>", .company = "Alfa & Cia"}, 2},
      {{.registration = "Ficha 2", .employee = "Caio Lima"}, 1}};
  int sheet = 0;
  for (const auto& [card, pages] : cards) {
    // BeginCard comes before the card's first page, since the anchor belongs in that page's
    // opening tag.
    sink.BeginCard(card);
    for (int p = 1; p <= pages; ++p) {
      feed.Page(p, ++sheet);
      feed.Print(form.caption, 20, {card.employee});
      feed.EndPage();
    }
  }
  sink.EndDocument(RunEnd::Completed, "");
  const std::string html = out.str();
  EXPECT_NE(html.find("<body>\n" + std::string(kContentsLink) + "\n<section"), std::string::npos) << html;
  const std::vector<PageBox> boxes = PageBoxes(html);
  ASSERT_EQ(boxes.size(), 3u);
  // Anchors are named after the sheet and not the page, because page numbers start again with each
  // card and would give two anchors the same name.
  EXPECT_NE(boxes[0].openTag.find("id=\"folha-1\""), std::string::npos) << boxes[0].openTag;
  EXPECT_EQ(boxes[1].openTag.find("id="), std::string::npos) << boxes[1].openTag;
  EXPECT_NE(boxes[2].openTag.find("id=\"folha-3\""), std::string::npos) << boxes[2].openTag;
  // Checked as the end of the document, so the list must follow the last page and nothing may come
  // after it but the closing tags.
  EXPECT_TRUE(html.ends_with("</section>\n" + std::string(kContentsOpen) +
                             "\n<ol>\n<li><a href=\"#folha-1\">Ficha 1 - Ana &lt;Souza&gt; (Alfa &amp; Cia)</a></li>\n"
                             "<li><a href=\"#folha-3\">Ficha 2 - Caio Lima</a></li>\n</ol>\n</nav>\n</body>\n</html>\n"))
      << html;
  EXPECT_NE(html.find("@media print {"), std::string::npos);
  EXPECT_GT(html.find(".toc, .toc-link { display: none; }"), html.find("@media print {"));
}

}  // namespace
}  // namespace nrw::render
