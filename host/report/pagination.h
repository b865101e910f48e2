// Paginator: where each band lands on the page, and when a page must end.
// Pure arithmetic in millimetres over the page's body (the printable height
// less the page header and footer), so every output format breaks pages in
// the same places.
#pragma once

namespace nrw::report {

// Where a band goes, as decided before it prints.
struct Placement {
  bool endsPage = false;    // the open page must be closed first
  bool startsPage = false;  // the band opens a new page
  double topMm = 0;         // top of the band, from the top of the body
  double heightMm = 0;      // height printed; less than asked when cut
  bool cut = false;         // taller than the body: cut at the page's foot
};

class Paginator {
 public:
  // Raises Exception "A página não tem altura útil: N mm." unless the body
  // has a positive height.
  explicit Paginator(double bodyHeightMm);

  // Places a band of that height and takes its room. A band that does not
  // fit on the open page goes to a new one. A band taller than the body goes
  // alone on a page of its own, cut at the foot; that page is then full, so
  // the band is never offered to another page.
  Placement Place(double heightMm);
  // True when that much more fits on the open page; with no page open, when
  // it fits on a fresh one.
  bool Fits(double heightMm) const;
  // Closes the open page, so the next band starts a new one. False when no
  // page was open: ending a page twice never makes an empty page.
  bool EndPage();

  bool PageOpen() const { return pageOpen_; }
  double UsedMm() const { return usedMm_; }
  double BodyHeightMm() const { return bodyMm_; }

 private:
  double bodyMm_;
  double usedMm_ = 0;
  bool pageOpen_ = false;
};

}  // namespace nrw::report
