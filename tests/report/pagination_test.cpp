// The page-breaking arithmetic alone: bands of measured heights, with the
// lines of text a page may end between, on a body of a given height, and
// the pages their pieces land on.
#include "host/report/engine/pagination.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "host/sysutils/sysutils.h"

namespace nrw::report {
namespace {

// Places bands one after another and writes each piece as
// "page:from-to@top", with "^lead" where the piece starts that far below
// its top and "+h" where the page starts with the header printed again:
// the whole story of a band in one line.
class Pages {
 public:
  explicit Pages(double bodyMm, Paginator::BodyOfPage bodyOf = {}) : paginator_(bodyMm, std::move(bodyOf)) {}

  // The same pieces_ vector serves every call and the loop writes all it holds, so the answer is
  // right only if the paginator leaves this band's pieces alone in it. The page number comes from
  // page_, counted here from startsPage, so a piece that fails to report a new page shows up as a
  // wrong number in the string.
  std::string Place(double heightMm, std::vector<LineExtent> lines = {}, double continuationMm = 0,
                    double keepWithNextMm = 0) {
    BandShape shape;
    shape.heightMm = heightMm;
    shape.lines = lines;
    shape.continuationMm = continuationMm;
    shape.keepWithNextMm = keepWithNextMm;
    // Asked before placing, since placing may itself open a page and the answer would then always
    // speak of the new one.
    const bool wasOpen = paginator_.PageOpen();
    paginator_.Place(shape, pieces_);
    std::ostringstream out;
    for (size_t i = 0; i < pieces_.size(); ++i) {
      const Piece& piece = pieces_[i];
      // The first piece closes a page only if one was open before the call; a later piece that
      // starts a page always closes the one its forerunner was on. A 24 mm band placed first on a
      // 10 mm body thus ends no page with piece 0 but ends one with piece 1.
      EXPECT_EQ(piece.endsPage, piece.startsPage && (i > 0 || wasOpen))
          << "a new page closes the open one, and only then";
      if (piece.startsPage) ++page_;
      // fromMm and toMm are measured within the band, topMm on the page: "2:8-12@3" is the band's
      // stretch from 8 to 12 mm, put 3 mm below the top of page 2. The stream writes six
      // significant digits, so a top of 0.1 + 0.1 + 0.1 reads "0.3" although the sum is not
      // exactly that in binary.
      out << (i > 0 ? " " : "") << page_ << ":" << piece.fromMm << "-" << piece.toMm << "@" << piece.topMm;
      if (piece.leadMm > 0) out << "^" << piece.leadMm;
      out << (piece.continuation ? "+h" : "");
    }
    return out.str();
  }
  // Leaves page_ as it is: the number goes up only when a later piece starts a page, which is how
  // an empty page would stay out of the count.
  void EndPage() { paginator_.EndPage(); }
  Paginator& Of() { return paginator_; }
  int Opened() const { return page_; }

 private:
  Paginator paginator_;
  std::vector<Piece> pieces_;
  // Pages started so far, 0 before the first band. It moves only after the paginator's Place has
  // returned, so it stands still while a band is being split.
  int page_ = 0;
};

// Lines of `lineMm` each from `fromMm`, one under the other, as a cell of
// many lines gives them.
std::vector<LineExtent> Lines(double fromMm, double lineMm, int count) {
  std::vector<LineExtent> lines;
  // Each edge is computed from its index, not by adding up, so one line's bottom and the next
  // one's top are the same expression and no rounding gap opens between them.
  for (int i = 0; i < count; ++i) lines.push_back({fromMm + i * lineMm, fromMm + (i + 1) * lineMm});
  return lines;
}

TEST(Paginator, PlacesWholeBandsOnPages) {
  struct Case {
    const char* why;
    double bodyMm;
    std::vector<double> heights;  // kPageEnd: a page end asked for
    std::vector<std::string> placed;
  };
  // A negative value cannot be mistaken for a height in these cases, and it is compared just as it
  // was stored, so the exact comparison of doubles below is sound.
  constexpr double kPageEnd = -1;
  const Case cases[] = {
      {"bands that fill the body exactly stay on one page: the break comes only when a band would pass the foot",
       100, {40, 60}, {"1:0-40@0", "1:0-60@40"}},
      {"the third band passes the foot by 10 mm, so it opens page 2 whole: it fits a page, so it is not split",
       100, {40, 50, 20, 5}, {"1:0-40@0", "1:0-50@40", "2:0-20@0", "2:0-5@20"}},
      {"decimal heights summing exactly to the body must not break on rounding (0.1 * 10 is not 1.0 in binary)",
       1, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1},
       {"1:0-0.1@0", "1:0-0.1@0.1", "1:0-0.1@0.2", "1:0-0.1@0.3", "1:0-0.1@0.4", "1:0-0.1@0.5", "1:0-0.1@0.6",
        "1:0-0.1@0.7", "1:0-0.1@0.8", "1:0-0.1@0.9", "2:0-0.1@0"}},
      {"a page end starts the next band on a new page even with room left", 100, {10, kPageEnd, 10},
       {"1:0-10@0", "2:0-10@0"}},
      {"ending a page twice, or before anything printed, makes no empty page", 100,
       {kPageEnd, 10, kPageEnd, kPageEnd, 10}, {"1:0-10@0", "2:0-10@0"}},
      {"a band of no height fits anywhere, even on a full page", 100, {100, 0, 10},
       {"1:0-100@0", "1:0-0@100", "2:0-10@0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Pages pages(c.bodyMm);
    std::vector<std::string> placed;
    for (const double height : c.heights) {
      if (height == kPageEnd)
        pages.EndPage();
      else
        placed.push_back(pages.Place(height));
    }
    // A page end adds no string, so a case may have fewer results than heights: the five entries
    // with three page ends give two.
    EXPECT_EQ(placed, c.placed);
  }
}

TEST(Paginator, SplitsABandTallerThanThePageBetweenItsLines) {
  struct Case {
    const char* why;
    double usedMm;  // what the page holds before the band (0: no page open)
    double heightMm;
    std::vector<LineExtent> lines;
    double continuationMm;
    std::string placed;
  };
  // Worked for the first case: 4 + 4 = 8 fits the body of 10 and a third line would end at 12, so
  // the cut is at 8. On page 2 the 4 mm lead and one line reach 8 again, and another line would
  // reach 12, so each later page takes a single line.
  const Case cases[] = {
      {"lines of 4 mm on a body of 10: the first page ends after two lines, at 8 mm, and takes no part of a "
       "third; each later page leads with a line's 4 mm, which leaves room for one line",
       0, 24, Lines(0, 4, 6), 0, "1:0-8@0 2:8-12@0^4 3:12-16@0^4 4:16-20@0^4 5:20-24@0^4"},
      {"the band begins below what the page holds: one line fits in the 6 mm left, the rest goes on", 4, 24,
       Lines(0, 4, 6), 0, "1:0-4@4 2:4-8@0^4 3:8-12@0^4 4:12-16@0^4 5:16-20@0^4 6:20-24@0^4"},
      {"too little room for its first line: the band starts on the next page instead of leaving an empty piece",
       7, 24, Lines(0, 4, 6), 0, "2:0-8@0 3:8-12@0^4 4:12-16@0^4 5:16-20@0^4 6:20-24@0^4"},
      {"each new page opens with the 3 mm header printed again, and the lines go on below it; the 7 mm left "
       "cannot hold a line and its lead, so the line goes without",
       0, 24,
       Lines(0, 4, 6), 3, "1:0-8@0 2:8-12@3+h 3:12-16@3+h 4:16-20@3+h 5:20-24@3+h"},
      {"a header taller than half the body would leave the rows no room: it is left out", 0, 24, Lines(0, 4, 6),
       6, "1:0-8@0 2:8-12@0^4 3:12-16@0^4 4:16-20@0^4 5:20-24@0^4"},
      {"a band without lines (frames, shading) may end anywhere: at the page's foot", 0, 25, {}, 0,
       "1:0-10@0 2:10-20@0 3:20-25@0"},
      {"lines of two columns side by side: the page ends at the top of the first line across its foot; the "
       "other column's line that starts above that end (7-10) ends above the foot and stays whole on the page",
       0, 20,
       [] {
         auto lines = Lines(0, 4, 5);               // 0-4, 4-8, 8-12, ...
         for (const auto& l : Lines(1, 3, 6)) lines.push_back(l);  // 1-4, 4-7, 7-10, ...
         return lines;
       }(),
       0, "1:0-8@0 2:8-12@0^4 3:12-16@0^4 4:16-20@0^4"},
      {"one line taller than the whole body cannot stay whole: it is split at the foot, and placing ends; no "
       "line starts where a piece does, so none leads",
       0, 25,
       Lines(0, 25, 1), 0, "1:0-10@0 2:10-20@0 3:20-25@0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Pages pages(10);
    // With 0 nothing is placed, so the band under test opens page 1 itself; otherwise the filler
    // opens it, and its string is dropped.
    if (c.usedMm > 0) pages.Place(c.usedMm);
    const std::string placed = pages.Place(c.heightMm, c.lines, c.continuationMm);
    EXPECT_EQ(placed, c.placed);
  }
}

TEST(Paginator, PrintsTheHeaderAgainOnlyWhereItEndedThePageItself) {
  // On a body of 10 mm, 8 + 3 passes the foot, so the row moves to page 2 and lies below the 3 mm
  // header, ending at 6. The next row ends at 9 on the same page and needs no header.
  Pages pages(10);
  EXPECT_EQ(pages.Place(8), "1:0-8@0");
  EXPECT_EQ(pages.Place(3, Lines(0, 3, 1), 3), "2:0-3@3+h") << "a row moved to a new page: the header first";
  EXPECT_EQ(pages.Place(3, Lines(0, 3, 1), 3), "2:0-3@6");
  // Only 1 mm is left on page 2, so the row would have moved on anyway; it is this call that makes
  // it start at 0 without the header.
  pages.EndPage();
  EXPECT_EQ(pages.Place(3, Lines(0, 3, 1), 3), "3:0-3@0") << "a page the plug-in ended: no header";
}

TEST(Paginator, KeepsAHeaderWithTheFirstRowOfItsSection) {
  struct Case {
    const char* why;
    double usedMm;
    double keepMm;
    std::string placed;
  };
  // The header is 3 mm in each case. With 5 mm used, 3 + 4 = 7 passes the 5 left and moves it on;
  // with 3 used the same 7 fits exactly. For a row of 9 the sum of 12 exceeds even an empty page,
  // so moving would gain nothing.
  const Case cases[] = {
      {"header (3) and a row (4) fit in the 5 left... they do not: the header opens the next page", 5, 4, "2:0-3@0"},
      {"header and a row fit in the 7 left", 3, 4, "1:0-3@3"},
      {"a row taller than any page keeps nothing: the header stays where it fits", 5, 9, "1:0-3@5"},
      {"on a fresh page the header stays, whatever follows", 0, 8, "1:0-3@0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Pages pages(10);
    if (c.usedMm > 0) pages.Place(c.usedMm);
    EXPECT_EQ(pages.Place(3, {}, 0, c.keepMm), c.placed);
  }
}

TEST(Paginator, AnswersWhetherMoreFitsOnTheOpenPage) {
  struct FitCase {
    const char* why;
    std::vector<double> printed;
    double asked;
    bool fits;
  };
  const FitCase cases[] = {
      {"exactly the room left fits", {60}, 40, true},
      {"a hair more than the room left does not", {60}, 40.01, false},
      {"with no page open a fresh page is measured", {}, 100, true},
      {"nothing taller than the body fits even on a fresh page", {}, 100.5, false},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.why);
    Pages pages(100);
    for (double h : c.printed) pages.Place(h);
    // Asked of the paginator directly, since this places nothing and has no pieces to write.
    EXPECT_EQ(pages.Of().Fits(c.asked), c.fits);
  }
}

// Each page's body as its header and footer leave it: pages 1 to 6 have
// 50, 30, 60, 70, 50 and 0 mm.
TEST(Paginator, GivesEachPageTheBodyItsHeaderAndFooterLeave) {
  const std::vector<double> bodies = {50, 30, 60, 70, 50, 0};
  // The callback needs the very object it is passed to, so it goes through a pointer set only
  // after construction; the constructor must not ask for a body.
  Pages* of = nullptr;
  // Opened() stands still during one Place, so ahead has to count the pages opened within it: for
  // the 100 mm band three pages are open so far, index 3 + 0 is page 4 with 70 and 3 + 1 is page
  // 5. No page has the 65 given beside the callback, so using that by mistake would show.
  Pages pages(65, [&](int ahead) { return bodies.at(static_cast<size_t>(of->Opened() + ahead)); });
  of = &pages;
  EXPECT_EQ(pages.Place(40), "1:0-40@0");
  // Page 1 has 50 - 40 = 10 mm left and takes the first 10; the other 25 go on page 2, leaving 5
  // of its 30.
  EXPECT_EQ(pages.Place(35), "1:0-10@40 2:10-35@0") << "taller than the next page's 30: it begins here";
  EXPECT_EQ(pages.Place(40), "3:0-40@0") << "whole on the next page, which has 60";
  EXPECT_TRUE(pages.Of().Fits(20));
  EXPECT_FALSE(pages.Of().Fits(20.5));
  pages.EndPage();
  EXPECT_TRUE(pages.Of().Fits(70)) << "with no page open, the next page's body";
  EXPECT_FALSE(pages.Of().Fits(70.5));
  EXPECT_EQ(pages.Place(100), "4:0-70@0 5:70-100@0");
  pages.EndPage();
  EXPECT_THROW(pages.Place(1), Exception) << "a page left no body";
}

TEST(Paginator, RefusesABodyWithoutHeight) {
  for (double body : {0.0, -5.0}) {
    SCOPED_TRACE(body);
    // The constructor itself must throw, before a band is placed.
    EXPECT_THROW(Paginator{body}, Exception);
  }
}

}  // namespace
}  // namespace nrw::report
