// The page-breaking arithmetic alone: each row of a table is a sequence of
// band heights on a body of a given height, and the pages the bands land on.
#include "host/report/pagination.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/sysutils/sysutils.h"

namespace nrw::report {
namespace {

// A band height, or a page end asked for between bands.
constexpr double kPageEnd = -1;

struct Case {
  const char* why;
  double bodyMm;
  std::vector<double> heights;
  // Page (from 1) of each band, in order; page ends are not listed.
  std::vector<int> pages;
  std::vector<double> printedMm;  // height printed for each band; empty: as asked
};

std::vector<int> PagesOf(const Case& c, std::vector<double>& printed) {
  Paginator paginator(c.bodyMm);
  std::vector<int> pages;
  int page = 0;
  for (double height : c.heights) {
    if (height == kPageEnd) {
      paginator.EndPage();
      continue;
    }
    const bool wasOpen = paginator.PageOpen();
    const Placement placement = paginator.Place(height);
    EXPECT_EQ(placement.endsPage, wasOpen && placement.startsPage)
        << "a new page closes the open one, and only then";
    if (placement.startsPage) ++page;
    pages.push_back(page);
    printed.push_back(placement.heightMm);
  }
  return pages;
}

TEST(Paginator, PlacesBandsOnPages) {
  const Case cases[] = {
      {"bands that fill the body exactly stay on one page: the break comes only when a band would pass the foot",
       100, {40, 60}, {1, 1}, {}},
      {"the third band passes the foot by 10 mm, so it opens page 2 whole, never split",
       100, {40, 50, 20, 5}, {1, 1, 2, 2}, {}},
      {"decimal heights summing exactly to the body must not break on rounding (0.1 * 10 is not 1.0 in binary)",
       1, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}, {}},
      {"a page end starts the next band on a new page even with room left",
       100, {10, kPageEnd, 10}, {1, 2}, {}},
      {"ending a page twice, or before anything printed, makes no empty page",
       100, {kPageEnd, 10, kPageEnd, kPageEnd, 10}, {1, 2}, {}},
      {"a band taller than the body goes alone on a fresh page, cut at the foot; the next band starts another page",
       100, {30, 250, 10}, {1, 2, 3}, {30, 100, 10}},
      {"two tall bands in a row each take one page: a tall band is never offered to a second page",
       100, {250, 250}, {1, 2}, {100, 100}},
      {"a tall band first in the document uses the first page, not an empty one before it",
       100, {250, 10}, {1, 2}, {100, 10}},
      {"a band of no height fits anywhere, even on a full page",
       100, {100, 0, 10}, {1, 1, 2}, {100, 0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<double> printed;
    EXPECT_EQ(PagesOf(c, printed), c.pages);
    if (!c.printedMm.empty()) {
      EXPECT_EQ(printed, c.printedMm);
    }
  }
}

TEST(Paginator, PlacesEachBandBelowTheOneBefore) {
  Paginator paginator(100);
  EXPECT_EQ(paginator.Place(30).topMm, 0);
  EXPECT_EQ(paginator.Place(20).topMm, 30);
  const Placement third = paginator.Place(60);  // 50 used + 60 > 100
  EXPECT_TRUE(third.startsPage);
  EXPECT_EQ(third.topMm, 0);
  EXPECT_FALSE(third.cut);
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
    Paginator paginator(100);
    for (double h : c.printed) paginator.Place(h);
    EXPECT_EQ(paginator.Fits(c.asked), c.fits);
  }
}

TEST(Paginator, RefusesABodyWithoutHeight) {
  for (double body : {0.0, -5.0}) {
    SCOPED_TRACE(body);
    EXPECT_THROW(Paginator{body}, Exception);
  }
}

}  // namespace
}  // namespace nrw::report
