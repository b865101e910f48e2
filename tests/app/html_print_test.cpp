// The demo's HTML printed from Chromium (headless) against the program's
// own PDF of the same run: the same pages, each beginning with the same
// words, every word where the PDF put it. Once with the machine's fonts and
// once on a machine without DejaVu (a fontconfig setup of a scratch folder
// that hides it), where only the fonts the page carries keep the
// right-aligned title, the page numbers and the money columns in place.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/program_fixture.h"
#include "render/sink_test_support.h"

namespace {

using namespace ctps::test;
using nrw::render::test::Quoted;
using nrw::render::test::RunCommand;

// The demo definition's page, in points.
constexpr double kPointsPerMm = 72 / 25.4;
constexpr double kMarginLeft = 12 * kPointsPerMm;
constexpr double kMarginRight = 12 * kPointsPerMm;
// How far a word may sit from where the PDF has it: Chromium rounds the
// page to its own units and places the baseline from the font's line box.
constexpr double kTolerance = 1.0;

struct Word {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  double yMiddle() const { return (yMin + yMax) / 2; }
};
struct Page {
  double width = 0;
  std::vector<Word> words;  // in the reading order pdftotext finds
};

// The pages of `pdf` and their words with their boxes, as pdftotext sees them.
std::vector<Page> PagesOf(const fs::path& pdf) {
  const std::string xml = RunCommand("timeout 60 pdftotext -bbox " + Quoted(pdf) + " -");
  static const std::regex pageLine(R"re(<page width="([0-9.]+)")re");
  static const std::regex wordLine(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">(.*)</word>)re");
  std::vector<Page> pages;
  std::istringstream in(xml);
  std::smatch match;
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, match, pageLine)) {
      pages.push_back({std::stod(match[1]), {}});
    } else if (std::regex_search(line, match, wordLine) && !pages.empty()) {
      pages.back().words.push_back(
          {match[5], std::stod(match[1]), std::stod(match[2]), std::stod(match[3]), std::stod(match[4])});
    }
  }
  return pages;
}

// The first `count` words of the page, for a message that shows where it begins.
std::string FirstWords(const Page& page, size_t count) {
  std::string words;
  for (size_t i = 0; i < std::min(count, page.words.size()); ++i) words += (i ? " " : "") + page.words[i].text;
  return words;
}

class HtmlPrint : public DemoProgramTest {
 protected:
  // A fontconfig setup that sees the fonts of a scratch folder (the CJK
  // fallback alone) and the system's rendering rules, but no DejaVu.
  fs::path ConfigWithoutDejaVu() const {
    const fs::path folder = dir_ / "sem-dejavu";
    fs::create_directories(folder / "fonts");
    fs::create_directories(folder / "cache");
    const fs::path fallback = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
    if (fs::exists(fallback)) fs::copy_file(fallback, folder / "fonts" / fallback.filename());
    const fs::path config = folder / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                          << "<fontconfig>\n  <dir>" << (folder / "fonts").string() << "</dir>\n"
                          << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n"
                          << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                          << "  <selectfont><rejectfont><pattern><patelt name=\"family\"><string>DejaVu Sans</string>"
                          << "</patelt></pattern></rejectfont></selectfont>\n</fontconfig>\n";
    return config;
  }

  // `html` printed to a PDF by Chromium, under `environment` (VAR=value
  // words for the shell, or nothing). Two minutes at most.
  fs::path Print(const fs::path& html, const std::string& name, const std::string& environment = {}) const {
    const fs::path pdf = dir_ / name;
    RunCommand("env " + environment + " HOME=" + Quoted(dir_) + " timeout 120 chromium --headless" +
               (::geteuid() == 0 ? " --no-sandbox" : "") + " --disable-gpu --user-data-dir=" +
               Quoted(dir_ / "chromium") + " --no-pdf-header-footer --print-to-pdf=" + Quoted(pdf) + " " +
               Quoted("file://" + fs::absolute(html).string()));
    EXPECT_TRUE(fs::exists(pdf)) << "Chromium printed nothing for " << html;
    return pdf;
  }
};

// HTML tidy finds neither error nor warning in `html` (its first 64 KiB
// of messages shown when it does).
void ExpectTidyValid(const fs::path& html) {
  const std::string messages = RunCommand("timeout 60 tidy -q -e " + Quoted(html) + " 2>&1 | head -c 65536");
  EXPECT_EQ(messages, "") << html;
}

// The printed pages are the PDF's: as many, each beginning with the same
// words and holding the same words, each within a point of its place on
// the PDF and inside the page's margins.
void ExpectPrintedAsThePdf(const fs::path& printed, const fs::path& pdf) {
  const std::vector<Page> want = PagesOf(pdf);
  const std::vector<Page> got = PagesOf(printed);
  ASSERT_FALSE(want.empty());
  ASSERT_EQ(got.size(), want.size()) << printed << " has another page count than " << pdf;
  for (size_t p = 0; p < want.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1) + ": " + FirstWords(want[p], 12));
    EXPECT_EQ(FirstWords(got[p], 12), FirstWords(want[p], 12));
    ASSERT_EQ(got[p].words.size(), want[p].words.size()) << FirstWords(got[p], 40);
    const double rightEdge = got[p].width - kMarginRight + kTolerance;
    int misplaced = 0;
    for (const Word& word : want[p].words) {
      // The same word nearest to where the PDF has it.
      const Word* nearest = nullptr;
      double distance = 0;
      for (const Word& candidate : got[p].words) {
        if (candidate.text != word.text) continue;
        const double d = std::abs(candidate.xMin - word.xMin) + std::abs(candidate.xMax - word.xMax) +
                         std::abs(candidate.yMiddle() - word.yMiddle());
        if (nearest == nullptr || d < distance) nearest = &candidate, distance = d;
      }
      ASSERT_NE(nearest, nullptr) << word.text;
      const bool placed = std::abs(nearest->xMin - word.xMin) <= kTolerance &&
                          std::abs(nearest->xMax - word.xMax) <= kTolerance &&
                          std::abs(nearest->yMiddle() - word.yMiddle()) <= kTolerance &&
                          nearest->xMin >= kMarginLeft - kTolerance && nearest->xMax <= rightEdge;
      if (!placed && ++misplaced <= 5)
        ADD_FAILURE() << "\"" << word.text << "\" printed at x " << nearest->xMin << "–" << nearest->xMax << ", y "
                      << nearest->yMiddle() << "; the PDF has it at x " << word.xMin << "–" << word.xMax << ", y "
                      << word.yMiddle() << " (right margin at " << got[p].width - kMarginRight << ")";
    }
    EXPECT_EQ(misplaced, 0);
  }
}

TEST_F(HtmlPrint, ChromiumBreaksThePagesWhereThePdfDoesAndPlacesEveryWordAsItDoes) {
  const fs::path pdf = Run(demo_, "demo.pdf");
  const fs::path html = Run(demo_, "demo.html");
  ExpectTidyValid(html);
  {
    SCOPED_TRACE("with the machine's fonts");
    ExpectPrintedAsThePdf(Print(html, "impresso.pdf"), pdf);
  }
  {
    SCOPED_TRACE("on a machine without DejaVu");
    const fs::path config = ConfigWithoutDejaVu();
    const std::string environment = "FONTCONFIG_FILE=" + Quoted(config);
    ASSERT_EQ(RunCommand("env " + environment + " fc-list : family").find("DejaVu"), std::string::npos)
        << "the scratch setup still shows DejaVu";
    ExpectPrintedAsThePdf(Print(html, "sem-dejavu.pdf", environment), pdf);
  }
}

// Slices joined by merge carry one set of fonts, in the head, which the
// pages of every part share; a run of four jobs writes one set too.
TEST_F(HtmlPrint, SlicesJoinedByMergeAndJobsCarryOneSetOfFontsAndPrintAsThePdf) {
  const fs::path pdf = Run(demo_, "demo.pdf");
  const fs::path merged = dir_ / "junto.html";
  std::vector<std::string> args = {"merge", "--out", merged.string()};
  for (const char* slice : {"1/3", "2/3", "3/3"})
    args.push_back(Run(demo_, "parte" + std::string(1, slice[0]) + ".html", {"--slice", slice}).string());
  const Outcome merge = Ctps(args);
  ASSERT_EQ(merge.status, 0) << merge.err;
  const std::string environment = "FONTCONFIG_FILE=" + Quoted(ConfigWithoutDejaVu());
  for (const fs::path& html : {merged, Run(demo_, "jobs.html", {"--jobs", "4"})}) {
    SCOPED_TRACE(html.filename().string());
    const std::string text = ReadAll(html);
    size_t faces = 0;
    for (size_t at = text.find("@font-face"); at != std::string::npos; at = text.find("@font-face", at + 1)) ++faces;
    EXPECT_EQ(faces, 2u);
    EXPECT_LT(text.rfind("@font-face"), text.find("<body>"));
    ExpectTidyValid(html);
    ExpectPrintedAsThePdf(Print(html, html.stem().string() + ".pdf", environment), pdf);
  }
}

}  // namespace
