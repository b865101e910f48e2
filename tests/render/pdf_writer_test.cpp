// The pieces of the PDF writer, without files: numbers, strings and dates,
// the cross-reference offsets, a stream that inflates back, the page
// pipeline's order and bound, the text operators of a page, and the
// objects of a document that tie its pages together, the outline of its
// cards, and the faces a document refuses before it begins.
#include <gtest/gtest.h>
#include <hb.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/render/pdf/page_pipeline.h"
#include "host/render/pdf/pdf_document.h"
#include "host/render/pdf/pdf_deflate.h"
#include "host/render/pdf/pdf_file.h"
#include "host/render/pdf/pdf_fonts.h"
#include "host/render/pdf/pdf_metadata.h"
#include "host/render/pdf/pdf_navigation.h"
#include "host/render/pdf/pdf_numbers.h"
#include "host/render/pdf/pdf_objects.h"
#include "host/render/pdf/pdf_page.h"
#include "host/sysutils/sysutils.h"
#include "host/typeset/font_family.h"
#include "host/typeset/shaping.h"

namespace nrw::render::pdf {
namespace {

TEST(PdfNumbers, FixedPointWithoutTrailingZeros) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {0, 3, "0"},          {1, 3, "1"},           {-1, 3, "-1"},          {1.5, 3, "1.5"},
      {-0.25, 3, "-0.25"},  {0.05, 3, "0.05"},     {0.001, 3, "0.001"},    {12.3456, 3, "12.346"},
      {0.0004, 3, "0"},     {-0.0004, 3, "0"},     {100, 3, "100"},        {595.2756, 2, "595.28"},
      {0.999, 2, "1"},      {-0.995, 2, "-1"},     {2.5, 0, "3"},          {10.05, 1, "10.1"},
      {841.8898, 4, "841.8898"}, {1e15, 3, "1000000000000"}, {-1e15, 3, "-1000000000000"},
      {std::numeric_limits<double>::quiet_NaN(), 3, "0"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendNumber(out, c.value, c.decimals);
    EXPECT_EQ(out, std::string("x") + c.text) << c.value << " to " << c.decimals << " places";
  }
}

TEST(PdfNumbers, IntegersOfEveryMagnitude) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {-7, "-7"}, {1234567890, "1234567890"},
      {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"}};
  for (const auto& [value, text] : cases) {
    std::string out;
    AppendInteger(out, value);
    EXPECT_EQ(out, text);
  }
}

TEST(PdfObjects, TextStringsAreUtf16WithTheirMark) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "<FEFF>"},
      {"A", "<FEFF0041>"},
      {"Atualização", "<FEFF0041007400750061006C0069007A006100E700E3006F>"},
      {"€ \xF0\x9D\x84\x9E", "<FEFF20AC0020D834DD1E>"},  // a sign above U+FFFF takes a surrogate pair
      {"a\xFFz", "<FEFF0061FFFD007A>"},                    // a byte that is no UTF-8
      {"\xC3", "<FEFFFFFD>"},                              // a sequence cut short
  };
  for (const auto& [utf8, expected] : cases) EXPECT_EQ(TextString(utf8), expected) << utf8;
}

TEST(PdfObjects, DatesInUniversalTime) {
  EXPECT_EQ(DateString(0), "(D:19700101000000Z)");
  EXPECT_EQ(DateString(1735689599), "(D:20241231235959Z)");
  EXPECT_EQ(DateString(951782400), "(D:20000229000000Z)");
}

std::string Inflate(std::string_view packed, size_t size) {
  std::string out(size, '\0');
  uLongf length = static_cast<uLongf>(size);
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                       reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())),
            Z_OK);
  out.resize(length);
  return out;
}

// Every offset of the cross-reference table points at its object, startxref
// at the table, and a stream's /Length is its bytes, which inflate back.
TEST(PdfFile, CrossReferenceOffsetsPointAtTheirObjects) {
  std::ostringstream out;
  PdfFile file(out);
  const int catalog = file.NewObject();
  const int info = file.NewObject();
  const int stream = file.NewObject();
  const int unused = file.NewObject();
  file.NewObject();  // the plain stream
  std::string content;
  for (int i = 0; i < 500; ++i) content += "BT /F0 9 Tf 10 " + std::to_string(i) + " Td <0024> Tj ET\n";
  // Written out of their numbers' order, as the document's end writes them.
  file.WriteStream(stream, "/Length1 5", Deflate(content));
  file.WritePlainStream(unused + 1, "/Type /Metadata", "<?xpacket?>");
  file.WriteObject(info, "<< /Title (x) >>");
  file.WriteObject(catalog, "<< /Type /Catalog >>");
  file.Finish(catalog, info);
  EXPECT_FALSE(file.Failed());
  const std::string pdf = out.str();
  EXPECT_EQ(file.BytesWritten(), pdf.size());
  ASSERT_EQ(pdf.rfind("%PDF-1.7\n", 0), 0u);

  const size_t startxref = pdf.rfind("startxref\n");
  ASSERT_NE(startxref, std::string::npos);
  const size_t xref = std::stoul(pdf.substr(startxref + 10));
  ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
  std::istringstream table(pdf.substr(xref + 5));
  int first = -1, count = 0;
  table >> first >> count;
  ASSERT_EQ(first, 0);
  ASSERT_EQ(count, 6);
  std::string line;
  std::getline(table, line);
  for (int id = 0; id < count; ++id) {
    std::getline(table, line);
    ASSERT_EQ(line.size(), 19u) << "entries are 20 bytes with their line end: '" << line << "'";
    const size_t offset = std::stoul(line.substr(0, 10));
    const bool used = line[17] == 'n';
    EXPECT_EQ(used, id != 0 && id != unused) << line;
    if (used) {
      EXPECT_EQ(pdf.substr(offset, std::to_string(id).size() + 7), std::to_string(id) + " 0 obj\n") << id;
    }
  }
  // The /ID's two halves are the same: the file is written first here.
  EXPECT_TRUE(std::regex_search(
      pdf, std::regex("trailer\n<< /Size 6 /Root 1 0 R /Info 2 0 R /ID \\[<([0-9A-F]{32})> <\\1>\\] >>\n")))
      << pdf.substr(pdf.rfind("trailer"));
  EXPECT_NE(pdf.find("<< /Length 11 /Type /Metadata >>\nstream\n<?xpacket?>\nendstream\n"), std::string::npos)
      << "a plain stream is written as it is";

  const std::smatch match = [&] {
    std::smatch m;
    std::regex_search(pdf, m, std::regex("<< /Length (\\d+) /Filter /FlateDecode /Length1 5 >>\nstream\n"));
    return m;
  }();
  ASSERT_FALSE(match.empty());
  const size_t begin = static_cast<size_t>(match.position(0) + match.length(0));
  const size_t length = std::stoul(match[1]);
  EXPECT_EQ(pdf.compare(begin + length, 11, "\nendstream\n"), 0);
  EXPECT_EQ(Inflate(std::string_view(pdf).substr(begin, length), content.size()), content);
  EXPECT_LT(length, content.size() / 4) << "the stream was not compressed";
}

// Pages come out in the order given whatever the threads and however long
// each takes to build, with no more in flight than the bound.
TEST(PagePipeline, WritesInOrderWithABoundedNumberInFlight) {
  for (const int threads : {1, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::atomic<int> submitted = 0;
    std::atomic<int> maxInFlight = 0;
    std::vector<std::string> written;
    PagePipeline pipeline(
        threads,
        [](const PageDrawing& page) {
          // Pages of uneven cost, so later ones often finish first.
          const int number = static_cast<int>(std::get<draw::LineWidth>(page.Ops().front()).width);
          std::this_thread::sleep_for(std::chrono::microseconds(number % 7 * 150));
          return std::to_string(number);
        },
        [&](std::string& built) {
          written.push_back(built);
          maxInFlight = std::max(maxInFlight.load(), submitted.load() - static_cast<int>(written.size()));
        });
    for (int page = 0; page < 120; ++page) {
      PageDrawing drawing;
      drawing.LineWidth(page);
      ++submitted;
      pipeline.Submit(std::move(drawing));
    }
    pipeline.Finish();
    ASSERT_EQ(written.size(), 120u);
    for (int page = 0; page < 120; ++page) EXPECT_EQ(written[static_cast<size_t>(page)], std::to_string(page));
    EXPECT_LE(maxInFlight.load(), threads == 1 ? 0 : 2 * threads);
  }
}

// A page that fails to build fails the run at its turn: the pages before it
// are written, the error is the build's own.
TEST(PagePipeline, ABuildThatFailsSurfacesInPageOrder) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<int> written;
    PagePipeline pipeline(
        threads,
        [](const PageDrawing& page) {
          const int number = static_cast<int>(std::get<draw::LineWidth>(page.Ops().front()).width);
          if (number == 5) throw std::runtime_error("página 5");
          return std::to_string(number);
        },
        [&](std::string& built) { written.push_back(std::stoi(built)); });
    std::string error;
    try {
      for (int page = 0; page < 40; ++page) {
        PageDrawing drawing;
        drawing.LineWidth(page);
        pipeline.Submit(std::move(drawing));
      }
      pipeline.Finish();
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "página 5");
    EXPECT_EQ(written, (std::vector<int>{0, 1, 2, 3, 4}));
  }
}

// DejaVu Sans's regular face, and a shaper of a page's text in it.
struct DejaVuPage {
  std::shared_ptr<const typeset::FontFamily> family = typeset::FontFamily::Find("DejaVu Sans");
  const typeset::Face& face = family->Regular();
  ShapeText shape = [this](int, std::string_view text, typeset::TextDirection direction) {
    return typeset::ShapeCache::Shared().Shape(face, text, direction);
  };
};

// Text goes out as 2-byte glyph codes: a plain Tj where every advance is the
// glyph's own width, a TJ with one correction where a kerning pair moved
// one; the font is set once while it does not change.
TEST(PdfPage, TextIsPlainRunsWithCorrectionsOnlyWhereShapingMovedAGlyph) {
  const DejaVuPage dejaVu;
  const typeset::Face& face = dejaVu.face;
  PdfFont font(face);
  PdfFont* fonts[] = {&font};
  const ShapeText& shape = dejaVu.shape;

  const auto content = [&](const std::string& text) {
    PageDrawing page;
    page.Text(0, 9, 36, 800, text);
    page.Text(0, 9, 36, 780, text);
    return BuildContent(page, fonts, shape, {});
  };
  // "Data" has no kerning pair in DejaVu Sans; "AV" and "Ta" have.
  const std::string plain = content("Data");
  const std::regex plainRun("BT\n/F0 9 Tf\n36 800 Td <([0-9A-F]{4}){4}> Tj\n0 -20 Td <([0-9A-F]{4}){4}> Tj\nET\n");
  EXPECT_TRUE(std::regex_match(plain, plainRun)) << plain;

  const std::string kerned = content("AV");
  const std::regex kernedRun(
      "BT\n/F0 9 Tf\n36 800 Td \\[<[0-9A-F]{4}>-?[0-9.]+<[0-9A-F]{4}>\\] TJ\n0 -20 Td \\[.*\\] TJ\nET\n");
  EXPECT_TRUE(std::regex_match(kerned, kernedRun)) << kerned;
  EXPECT_TRUE(font.Used());
}

// A line whose characters the family lacks changes to the fallback's font
// where they begin and back where they end, each glyph in its own font's
// codes; the fallback font is embedded and maps back to the text.
TEST(PdfPage, GlyphsOfAFallbackFaceAreShownInTheirOwnFont) {
  const DejaVuPage dejaVu;
  const typeset::Face& face = dejaVu.face;
  PdfFont font(face);
  PdfFont* fonts[] = {&font};
  const ShapeText& shape = dejaVu.shape;
  std::unique_ptr<PdfFont> fallbackFont;
  const FallbackFontOf fallback = [&](const typeset::Face& other) {
    if (!fallbackFont) fallbackFont = std::make_unique<PdfFont>(other);
    return FallbackFont{fallbackFont.get(), "FBDroid"};
  };
  PageDrawing page;
  page.Text(0, 9, 36, 800, "Ana \xE7\x8E\x8B\xE5\xB0\x8F Silva");
  const std::string content = BuildContent(page, fonts, shape, fallback);
  const std::regex switched(
      "BT\n/F0 9 Tf\n36 800 Td (<[0-9A-F]{16}>) Tj\n/FBDroid 9 Tf\n(\\[.*\\] TJ|<[0-9A-F]{8}> Tj)\n"
      "/F0 9 Tf\n<[0-9A-F]{24}> Tj\nET\n");
  EXPECT_TRUE(std::regex_match(content, switched)) << content;
  ASSERT_TRUE(fallbackFont);
  EXPECT_TRUE(fallbackFont->Used());
}

// A font file made of DejaVu Sans's tables but those `dropped`, with
// `replaced` in place of its own, in the temporary folder (removed when
// the returned path goes).
struct MadeFont {
  std::filesystem::path path;
  ~MadeFont() { std::filesystem::remove(path); }
};
std::unique_ptr<MadeFont> MakeFont(const std::string& name, std::set<hb_tag_t> dropped,
                                   const std::map<hb_tag_t, std::string>& replaced = {}) {
  hb_face_t* dejaVu = typeset::FontFamily::Find("DejaVu Sans")->Regular().HbFace();
  hb_face_t* builder = hb_face_builder_create();
  hb_tag_t tags[64];
  unsigned count = 64;
  hb_face_get_table_tags(dejaVu, 0, &count, tags);
  for (unsigned i = 0; i < count; ++i) {
    if (dropped.contains(tags[i])) continue;
    const auto other = replaced.find(tags[i]);
    hb_blob_t* table = other == replaced.end()
                           ? hb_face_reference_table(dejaVu, tags[i])
                           : hb_blob_create(other->second.data(), static_cast<unsigned>(other->second.size()),
                                            HB_MEMORY_MODE_DUPLICATE, nullptr, nullptr);
    hb_face_builder_add_table(builder, tags[i], table);
    hb_blob_destroy(table);
  }
  hb_blob_t* blob = hb_face_reference_blob(builder);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  auto made = std::make_unique<MadeFont>();
  made->path = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()) + ".ttf");
  std::ofstream(made->path, std::ios::binary).write(data, length);
  hb_blob_destroy(blob);
  hb_face_destroy(builder);
  return made;
}

// A face whose glyphs are neither TrueType nor CFF outlines (here DejaVu
// Sans without its 'glyf' table, as a bitmap or CFF2 face is) is refused
// by name before any page, not found wanting at the document's end; the
// faces a document embeds pass.
TEST(PdfFont, FaceWithoutOutlinesAPdfEmbedsIsRefusedUpFront) {
  const auto made = MakeFont("sem_contornos", {HB_TAG('g', 'l', 'y', 'f'), HB_TAG('l', 'o', 'c', 'a')});
  const typeset::Face bare(made->path.string());
  EXPECT_EQ(bare.OutlineFormat(), typeset::Outlines::Other);
  try {
    CheckEmbeddable(bare);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "A fonte \"DejaVuSans\" não pode ser incluída no PDF: seus contornos não são TrueType nem CFF.");
  }
  const auto dejaVu = typeset::FontFamily::Find("DejaVu Sans");
  EXPECT_EQ(dejaVu->Regular().OutlineFormat(), typeset::Outlines::TrueType);
  EXPECT_NO_THROW(CheckEmbeddable(dejaVu->Regular()));
#ifndef _WIN32
  // A CFF face from the system's fonts, which the Windows build does not
  // look in: it ships DejaVu alone.
  const auto heros = typeset::FontFamily::Find("TeX Gyre Heros");
  EXPECT_EQ(heros->Regular().OutlineFormat(), typeset::Outlines::Cff);
  EXPECT_NO_THROW(CheckEmbeddable(heros->Regular()));
#endif
}

// The first group of `pattern` in `body`.
std::string Field(const std::string& body, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(body, match, std::regex(pattern))) {
    ADD_FAILURE() << "no " << pattern << " in " << body;
    return "";
  }
  return match[1];
}

// Where the body of object `id` of a written file starts, past "ID 0 obj".
size_t ObjectStart(const std::string& pdf, int id) {
  const std::string head = "\n" + std::to_string(id) + " 0 obj\n";
  const size_t at = pdf.find(head);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no object " << id;
    return pdf.size();
  }
  return at + head.size();
}

// The body of object `id`, up to its end or up to the data of a stream.
std::string ObjectBody(const std::string& pdf, int id) {
  const size_t begin = ObjectStart(pdf, id);
  const size_t end = pdf.find("\nendobj\n", begin);
  const size_t stream = pdf.find(">>\nstream\n", begin);
  return pdf.substr(begin, (stream < end ? stream + 2 : end) - begin);
}

// The data of stream `id`, inflated.
std::string StreamData(const std::string& pdf, int id) {
  const std::string dictionary = ObjectBody(pdf, id);
  const size_t data = ObjectStart(pdf, id) + dictionary.size() + std::string_view("\nstream\n").size();
  const size_t length = std::stoul(Field(dictionary, "/Length (\\d+)"));
  return Inflate(std::string_view(pdf).substr(data, length), 1 << 16);
}

// The objects a reference list names: "5 0 R 7 0 R" gives 5, 7.
std::vector<int> References(const std::string& text) {
  std::vector<int> ids;
  const std::regex reference("(\\d+) 0 R");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), reference); it != std::sregex_iterator(); ++it)
    ids.push_back(std::stoi((*it)[1]));
  return ids;
}

// A CJK face draws a radical (U+2F08 KANGXI RADICAL MAN) with the glyph of
// the ideograph it stands for (U+4EBA): the Unicode map gives the glyph
// the ideograph, though the radical's code point is the lower, so the
// ideograph printed reads back as itself.
TEST(PdfFont, AnIdeographReadsBackAsItselfNotAsTheRadicalOfTheSameGlyph) {
  // A cmap of format 12 (platform 3, encoding 10) with the two code
  // points on glyph 36.
  std::string cmap;
  const auto put = [&cmap](uint32_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) cmap.push_back(static_cast<char>(value >> shift));
  };
  put(0, 2), put(1, 2), put(3, 2), put(10, 2), put(12, 4);
  put(12, 2), put(0, 2), put(16 + 2 * 12, 4), put(0, 4), put(2, 4);
  put(0x2F08, 4), put(0x2F08, 4), put(36, 4);
  put(0x4EBA, 4), put(0x4EBA, 4), put(36, 4);
  const auto made = MakeFont("radical", {}, {{HB_TAG('c', 'm', 'a', 'p'), cmap}});
  const typeset::Face face(made->path.string());
  std::ostringstream out;
  {
    PdfDocument document(out, "teste.pdf", {&face}, {.widthPt = 595.276, .heightPt = 841.89}, 1);
    PageDrawing drawing;
    drawing.Text(0, 9, 36, 800, "\xE4\xBA\xBA");  // U+4EBA
    document.AddPage(std::move(drawing));
    document.Finish({.title = "Cartões", .creationTime = 1735603200});
  }
  const std::string pdf = out.str();
  const std::string type0 = ObjectBody(pdf, std::stoi(Field(pdf, "/F0 (\\d+) 0 R")));
  const std::string map = StreamData(pdf, std::stoi(Field(type0, "/ToUnicode (\\d+) 0 R")));
  EXPECT_NE(map.find("<0024> <4EBA>"), std::string::npos) << map;
}

// A text the information and the XMP both show the same: a malformed byte
// as U+FFFD, a control character XML cannot hold as a space, the markup
// characters escaped in XML only; an entry left empty is in neither.
TEST(PdfMetadata, TheInformationAndTheXmpShowTheSameText) {
  const DocumentInfo info{.title = "A\x01" "B\xFF<&>", .creationTime = 0};
  const std::string information = InformationDictionary(info);
  EXPECT_EQ(information, "<< /Title " + TextString("A B\xEF\xBF\xBD<&>") + " /Producer (ctps-report) /CreationDate " +
                             DateString(0) + " >>");
  const std::string xmp = XmpPacket(info);
  EXPECT_NE(xmp.find(">A B\xEF\xBF\xBD&lt;&amp;&gt;</rdf:li>"), std::string::npos) << xmp;
  EXPECT_NE(xmp.find("<xmp:CreateDate>1970-01-01T00:00:00Z</xmp:CreateDate>"), std::string::npos) << xmp;
  for (const char* absent : {"dc:creator", "dc:description", "pdf:Keywords", "RunEnd", "pdfaExtension"})
    EXPECT_EQ(xmp.find(absent), std::string::npos) << absent;
}

// The document ties what it was handed together: the trailer names the
// catalog and the information, the catalog the page tree, the tree every
// page in the order added (whatever the threads) with the page size and
// the resources, and the resources the fonts a page drew with, no other.
TEST(PdfDocument, TheTrailerCatalogAndPageTreeReachEveryPageInOrder) {
  const auto family = typeset::FontFamily::Find("DejaVu Sans");
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::ostringstream out;
    {
      PdfDocument document(out, "teste.pdf", {&family->Regular(), &family->Bold()},
                           {.widthPt = 595.276, .heightPt = 841.89}, threads);
      for (int page = 1; page <= 5; ++page) {
        PageDrawing drawing;
        drawing.LineWidth(page);
        if (page == 2) drawing.Text(0, 9, 36, 800, "Atualização");
        document.AddPage(std::move(drawing));
      }
      EXPECT_EQ(document.PageCount(), 5u);
      document.Finish({.title = "Cartões", .author = "Empresa & Filhos <Ltda>", .subject = "2024",
                        .runEnd = "*** Erro", .creationTime = 1735603200});
      EXPECT_FALSE(document.Failed());
    }
    const std::string pdf = out.str();
    const std::string trailer = pdf.substr(pdf.rfind("trailer\n"));
    const std::string catalog = ObjectBody(pdf, std::stoi(Field(trailer, "/Root (\\d+) 0 R")));
    EXPECT_NE(catalog.find("/Type /Catalog"), std::string::npos) << catalog;
    const std::string info = ObjectBody(pdf, std::stoi(Field(trailer, "/Info (\\d+) 0 R")));
    EXPECT_EQ(info, "<< /Title " + TextString("Cartões") + " /Author " + TextString("Empresa & Filhos <Ltda>") +
                        " /Subject " + TextString("2024") + " /Producer (ctps-report) /CreationDate " +
                        DateString(1735603200) + " /RunEnd " + TextString("*** Erro") + " >>");

    // The same in XMP, unfiltered, with the PDF/A identification and the
    // program's own schema described for the run-end note.
    const std::string metadataId = Field(catalog, "/Metadata (\\d+) 0 R");
    const size_t metadataAt = ObjectStart(pdf, std::stoi(metadataId));
    const std::string metadata = pdf.substr(metadataAt, pdf.find("\nendobj\n", metadataAt) - metadataAt);
    ASSERT_EQ(metadata.rfind("<< /Length", 0), 0u) << metadata;
    EXPECT_EQ(ObjectBody(pdf, std::stoi(metadataId)).find("/Filter"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("/Type /Metadata /Subtype /XML"), std::string::npos) << metadata;
    for (const std::string expected :
         {"<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>",
          "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Cartões</rdf:li></rdf:Alt></dc:title>",
          "<dc:creator><rdf:Seq><rdf:li>Empresa &amp; Filhos &lt;Ltda&gt;</rdf:li></rdf:Seq></dc:creator>",
          "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">2024</rdf:li></rdf:Alt></dc:description>",
          "<xmp:CreateDate>2024-12-31T00:00:00Z</xmp:CreateDate>", "<pdf:Producer>ctps-report</pdf:Producer>",
          "<pdfaid:part>1</pdfaid:part>", "<pdfaid:conformance>B</pdfaid:conformance>",
          "<pdfaSchema:namespaceURI>urn:ctps-report:xmp:run:1.0#</pdfaSchema:namespaceURI>",
          "<ctps:RunEnd>*** Erro</ctps:RunEnd>", "<?xpacket end=\"w\"?>\nendstream"})
      EXPECT_NE(metadata.find(expected), std::string::npos) << expected << "\n" << metadata;

    // The output intent's profile is the sRGB one, whole.
    EXPECT_NE(catalog.find("/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "), std::string::npos) << catalog;
    const int profileId = std::stoi(Field(catalog, "/DestOutputProfile (\\d+) 0 R"));
    EXPECT_NE(ObjectBody(pdf, profileId).find("/N 3"), std::string::npos);
    const std::string profile = StreamData(pdf, profileId);
    ASSERT_GT(profile.size(), 128u);
    EXPECT_EQ(profile.substr(36, 4), "acsp");
    EXPECT_EQ(profile.substr(16, 4), "RGB ");
    EXPECT_EQ(profile[8], 2) << "PDF/A-1 takes ICC profiles of version 2";

    const int treeId = std::stoi(Field(catalog, "/Pages (\\d+) 0 R"));
    const std::string tree = ObjectBody(pdf, treeId);
    EXPECT_NE(tree.find("/Type /Pages /Count 5 /MediaBox [0 0 595.276 841.89]"), std::string::npos) << tree;
    // The root's one node holds the pages (a node holds 4,096 at most).
    const std::vector<int> nodes = References(Field(tree, "/Kids \\[([^\\]]*)\\]"));
    ASSERT_EQ(nodes.size(), 1u) << tree;
    const std::string node = ObjectBody(pdf, nodes[0]);
    EXPECT_EQ(Field(node, "/Parent (\\d+) 0 R"), std::to_string(treeId)) << node;
    EXPECT_NE(node.find("/Type /Pages"), std::string::npos) << node;
    EXPECT_NE(node.find("/Count 5"), std::string::npos) << node;
    const std::vector<int> kids = References(Field(node, "/Kids \\[([^\\]]*)\\]"));
    ASSERT_EQ(kids.size(), 5u) << node;
    for (size_t i = 0; i < kids.size(); ++i) {
      const std::string page = ObjectBody(pdf, kids[i]);
      EXPECT_EQ(Field(page, "/Parent (\\d+) 0 R"), std::to_string(nodes[0])) << page;
      const std::string content = StreamData(pdf, std::stoi(Field(page, "/Contents (\\d+) 0 R")));
      EXPECT_EQ(content.substr(0, 4), std::to_string(i + 1) + " w\n") << "page " << i + 1 << " in its place";
    }

    const std::string resources = ObjectBody(pdf, std::stoi(Field(tree, "/Resources (\\d+) 0 R")));
    const std::string fonts = Field(resources, "/Font <<(.*?)>>");
    EXPECT_EQ(Field(fonts, "(/F\\d)"), "/F0") << resources;
    EXPECT_EQ(fonts.find("/F1"), std::string::npos) << "the bold face drew nothing: " << resources;
    const std::string type0 = ObjectBody(pdf, References(fonts).at(0));
    EXPECT_NE(type0.find("/Subtype /Type0 /BaseFont /"), std::string::npos) << type0;
  }
}

// The outline read back from its links, each item checked against its
// parent's and siblings': "title@page" for a card, "company{...}" for a
// company's item with its cards.
std::string OutlineText(const CardMarks& cards, const std::vector<OutlineItem>& items, uint32_t parent) {
  std::string text;
  uint32_t children = 0, before = 0;
  for (uint32_t i = items[parent].first; i != 0; i = items[i].next) {
    const OutlineItem& item = items[i];
    EXPECT_EQ(item.parent, parent) << i;
    EXPECT_EQ(item.prev, before) << i;
    before = i;
    ++children;
    if (!text.empty()) text += ' ';
    text += std::string(TitleOf(cards, item));
    if (item.kind == OutlineItem::Kind::kCard)
      text += '@' + std::to_string(cards.FirstPage(item.of));
    else
      text += '{' + OutlineText(cards, items, i) + '}';
  }
  EXPECT_EQ(items[parent].last, before) << parent;
  EXPECT_EQ(items[parent].children, children) << parent;
  return text;
}

// The cards as the document keeps them (titles in one buffer, companies by
// index) give the outline they were told: flat for one company, else under
// their companies in the order these first came, a card without a company
// under "(sem empresa)"; an empty title stays empty and its neighbours whole.
TEST(PdfNavigation, CardsKeptCompactGiveTheirOutline) {
  struct Case {
    std::vector<CardMark> cards;
    std::string outline;
  };
  const std::vector<Case> cases = {
      {{{"1 - Ana", "Alfa", 0}, {"", "Alfa", 2}, {"3 - Caio", "Alfa", 3}}, "1 - Ana@0 @2 3 - Caio@3"},
      {{{"1 - Ana", "Alfa", 0}, {"7 - Bia", "Beta", 1}, {"2 - Caio", "Alfa", 4}, {"9 - Davi", "", 5}},
       "Alfa{1 - Ana@0 2 - Caio@4} Beta{7 - Bia@1} (sem empresa){9 - Davi@5}"},
      {{{"Único", "", 1}}, "Único@1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outline);
    CardMarks cards;
    for (const CardMark& card : c.cards) cards.Add(card);
    ASSERT_EQ(cards.size(), c.cards.size());
    for (size_t i = 0; i < c.cards.size(); ++i) EXPECT_EQ(cards.Title(i), c.cards[i].title);
    const std::vector<OutlineItem> items = OutlineOf(cards);
    EXPECT_EQ(OutlineText(cards, items, 0), c.outline);
    // Items are numbered as they are made: a company's just before its first card.
    for (size_t i = 1; i + 1 < items.size(); ++i)
      EXPECT_TRUE(items[i].kind != OutlineItem::Kind::kCompany || items[i].first == i + 1) << i;
  }
}

}  // namespace
}  // namespace nrw::render::pdf
