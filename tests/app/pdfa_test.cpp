// Every PDF ctps-report writes is PDF/A-1b, as PDFBox Preflight checks it:
// the demo, the demo with every value as long as its schema allows, a run
// of four jobs, and slices joined by merge, which keeps one XMP packet, one
// output intent and one /ID of its own.
#include <filesystem>
#include <functional>
#include <sstream>
#include <tuple>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/long_card.h"
#include "app/program_fixture.h"
#include "render/sink_test_support.h"

namespace {

using namespace ctps::test;
using nrw::render::test::ExpectPdfA1b;
using nrw::render::test::Quoted;
using nrw::render::test::RunCommand;

using PdfA = DemoProgramTest;

// How many times `pattern` occurs in the file's objects, streams
// uncompressed and object streams opened by qpdf.
size_t Occurrences(const fs::path& pdf, const std::string& pattern) {
  const std::string objects = RunCommand("qpdf --qdf --object-streams=disable " + Quoted(pdf) + " -");
  const std::regex re(pattern);
  return static_cast<size_t>(std::distance(std::sregex_iterator(objects.begin(), objects.end(), re),
                                           std::sregex_iterator()));
}

// The file's /ID, as the trailer holds it.
std::string IdOf(const fs::path& pdf) {
  const std::string trailer = RunCommand("qpdf --show-object=trailer " + Quoted(pdf));
  std::smatch match;
  if (!std::regex_search(trailer, match, std::regex("/ID \\[ ?<([0-9a-fA-F]+)>"))) ADD_FAILURE() << trailer;
  return match.empty() ? "" : match[1].str();
}

TEST_F(PdfA, TheDemoALongCardAndARunOfFourJobsArePdfA1b) {
  const std::string longDb = (dir_ / "longo.db").string();
  fs::copy_file(demo_, longDb);
  LengthenEveryValue(longDb);
  const fs::path longCard = Run(longDb, "longo.pdf");
  EXPECT_NE(RunCommand("pdftotext " + Quoted(longCard) + " -").find("Associação Educacional Nossa Senhora"),
            std::string::npos)
      << "the long values are printed";
  for (const fs::path& pdf : {Run(demo_, "demo.pdf"), longCard, Run(demo_, "jobs.pdf", {"--jobs", "4"})}) {
    SCOPED_TRACE(pdf.filename().string());
    ExpectPdfA1b(pdf);
    // It says so, beside what the information says.
    const std::string metadata = RunCommand("pdfinfo -meta " + Quoted(pdf));
    EXPECT_NE(metadata.find("<pdfaid:part>1</pdfaid:part>"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Atualização da CTPS</rdf:li>"),
              std::string::npos)
        << metadata;
  }
}

TEST_F(PdfA, SlicesJoinedByMergeArePdfA1bWithOneMetadataIntentAndId) {
  const std::vector<fs::path> parts = {Run(demo_, "a.pdf", {"--slice", "1/3"}), Run(demo_, "b.pdf", {"--slice", "2/3"}),
                                       Run(demo_, "c.pdf", {"--slice", "3/3"})};
  const fs::path merged = dir_ / "junto.pdf";
  std::vector<std::string> args = {"merge", "--out", merged.string()};
  for (const fs::path& part : parts) args.push_back(part.string());
  const Outcome merge = Ctps(args);
  ASSERT_EQ(merge.status, 0) << merge.err;
  ExpectPdfA1b(merged);
  EXPECT_EQ(Occurrences(merged, "/Type /Metadata"), 1u);
  EXPECT_EQ(Occurrences(merged, "/OutputIntents"), 1u);
  EXPECT_EQ(Occurrences(merged, "/S /GTS_PDFA1"), 1u);
  EXPECT_EQ(Occurrences(merged, "/ID \\["), 1u);
  // An /ID of its own: a file that is none of the parts.
  const std::string id = IdOf(merged);
  for (const fs::path& part : parts) EXPECT_NE(IdOf(part), id) << part;
  // The way through it is the whole run's: bookmarks (the companies that
  // span parts under one bookmark each), page labels and author.
  const fs::path whole = Run(demo_, "inteiro.pdf");
  const auto navigation = [](const fs::path& pdf) {
    const nlohmann::json doc =
        nlohmann::json::parse(RunCommand("qpdf --json --json-key=outlines --json-key=pagelabels " + Quoted(pdf)));
    std::string author;
    std::getline(std::istringstream(RunCommand("pdfinfo " + Quoted(pdf) + " | grep ^Author:")) >> std::ws, author);
    // Each bookmark by its title and page, its children after it.
    std::string outlines;
    const std::function<void(const nlohmann::json&, int)> add = [&](const nlohmann::json& items, int depth) {
      for (const nlohmann::json& item : items) {
        outlines += std::string(static_cast<size_t>(depth), ' ') + item["title"].get<std::string>() + " @" +
                    item["destpageposfrom1"].dump() + "\n";
        add(item["kids"], depth + 1);
      }
    };
    add(doc["outlines"], 0);
    return std::tuple(outlines, doc["pagelabels"].dump(), author);
  };
  const auto [outlines, labels, author] = navigation(whole);
  EXPECT_EQ(navigation(merged), navigation(whole));
  EXPECT_NE(outlines.find("\nMonte Verde Alimentação e Serviços Ltda. @null\n Livro 01"), std::string::npos) << outlines;
  EXPECT_NE(author.find("; "), std::string::npos) << "both companies: " << author;
}

}  // namespace
