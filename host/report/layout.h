// The layout of a report definition: page, bands and their cells. Heights
// and widths are millimetres, so pagination means the same in every output.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace nrw::report {

enum class Align { Left, Center, Right };

enum class CellSource {
  Text,       // fixed text
  Parameter,  // a report parameter
  Field,      // a field of the main dataset's current row
  PageNumber  // the page number inside the current card
};

struct CellDef {
  CellSource source = CellSource::Text;
  std::string value;  // the text, or the parameter's or field's name
  double xMm = 0;      // from the left margin
  double yMm = 0;      // from the band's top
  double widthMm = 0;
  double heightMm = 0;  // 0: the band's height less yMm
  Align align = Align::Left;
  bool bold = false;
  double fontSizePt = 9;
  std::string prefix;  // copied before a parameter's or field's text
  // A page number cell of the page's header or footer: when not empty, put
  // after the page number and followed by the card's page count
  // ("Página 2 de 3").
  std::string ofPages;
  bool box = false;    // draw the cell's frame
  // Breaks its text into lines within its width, line feeds included (a
  // cell that does not wrap shows a line feed as a blank, and goes on to
  // further lines only when its text is wider than its box).
  bool wrap = false;
  // The header band's title: printed again above rows that go on to a new
  // page, it is followed by " (continuação)".
  bool title = false;
  // The key of its row (a date): printed again on each page the rest of its
  // band goes on to, beside the band's first line there.
  bool repeat = false;
};

struct BandDef {
  int number = 0;
  std::string name;  // what the band is for ("salários: cabeçalho")
  double heightMm = 5;
  std::vector<CellDef> cells;
  bool lineBelow = false;  // a rule at the band's foot
  bool shade = false;      // a light background
  // The header band whose rows this band prints (0: none). When the engine
  // breaks the page under this band, that header prints again on the new
  // page above it.
  int continues = 0;
};

struct PageDef {
  double widthMm = 210;
  double heightMm = 297;
  double marginTopMm = 12;
  double marginBottomMm = 12;
  double marginLeftMm = 12;
  double marginRightMm = 12;
  std::string fontFamily = "DejaVu Sans";
};

// The cells of Layout::cardNames, by index.
enum class CardName { Registration, Employee, Company, PeriodStart, PeriodEnd, Count };

struct Layout {
  PageDef page;
  std::map<int, BandDef> bands;
  BandDef pageHeader;  // printed by the engine at the top of every page
  BandDef pageFooter;  // printed by the engine at the foot of every page
  bool hasPageHeader = false;
  bool hasPageFooter = false;
  // The output parameters every printed band carries, in this order: what a
  // band log shows of the parameters as they stood when the band printed.
  std::vector<std::string> outputs;
  // What names a card to a reader finding their way through the document
  // (the definition's `cards`): parameter or field cells without a place,
  // in the order of CardName. Without them a sink is told of no card.
  BandDef cardNames;
  bool hasCardNames = false;
  // Printed on both sides of the sheet: each card is padded with a blank
  // page to an even number of pages, so that the next begins on a front.
  bool duplex = false;
  // The height left for the bands on a page whose header and footer take
  // `headerMm` and `footerMm`: the page less its margins and those.
  double BodyHeightMm(double headerMm, double footerMm) const;
  // The same with the header and footer as defined, the most a page's body
  // can be: they only grow with their values.
  double BodyHeightMm() const;
  // The band of that number, or nullptr; it points into `bands` and stays
  // valid while the band is in the map.
  const BandDef* Find(int number) const;
};

}  // namespace nrw::report
