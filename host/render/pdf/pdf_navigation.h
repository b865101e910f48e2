// What lets a reader find their way through a document of many cards: one
// bookmark per card (under its company's when the document holds several
// companies) and page labels that number each card's pages from 1, as its
// sheets do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nrw::render::pdf {

class PdfFile;

// A card of the document: its bookmark's title, its company and the index
// (from 0) of its first page.
struct CardMark {
  std::string title;
  std::string company;
  size_t firstPage = 0;
};

// The cards of a document, in order, kept small per card (a run may hold
// hundreds of thousands until the document ends): the titles' bytes in one
// buffer, each card's company as an index into the companies in the order
// they first appear.
class CardMarks {
 public:
  void Add(const CardMark& card);
  size_t size() const { return firstPages_.size(); }
  bool empty() const { return firstPages_.empty(); }
  std::string_view Title(size_t card) const;
  size_t FirstPage(size_t card) const { return firstPages_[card]; }
  // The index of the card's company in Companies().
  size_t CompanyOf(size_t card) const { return companyOf_[card]; }
  const std::vector<std::string>& Companies() const { return companies_; }

 private:
  std::string titles_;
  std::vector<size_t> titleEnds_;
  std::vector<uint32_t> companyOf_;
  std::vector<size_t> firstPages_;
  std::vector<std::string> companies_;
  std::unordered_map<std::string, uint32_t> companyIndex_;
};

// The pairs of a page label number tree's leaf, at most: 4,096 elements,
// below the 8,191 PDF/A allows an array.
inline constexpr size_t kLabelsPerLeaf = 2048;

// An item of the outline: the root (index 0, no title), a company or a
// card. Its links are indexes of items, 0 for none (the root is no one's
// sibling or child); `of` is the company's index or the card's.
struct OutlineItem {
  enum class Kind : uint8_t { kRoot, kCompany, kCard };
  Kind kind = Kind::kRoot;
  uint32_t of = 0;
  uint32_t parent = 0, prev = 0, next = 0, first = 0, last = 0;
  uint32_t children = 0;
};

// The outline of `cards`, the root first: with cards of more than one
// company each card is a child of its company's item, the companies in the
// order they first appear; with one, the cards are the root's children.
std::vector<OutlineItem> OutlineOf(const CardMarks& cards);

// The title an item shows: its card's, or its company's name.
std::string_view TitleOf(const CardMarks& cards, const OutlineItem& item);

// Writes the outline of `cards` (whose first pages are `pageIds`' objects)
// and returns its root's object, or 0 without cards. A company's item is
// shown closed.
int WriteOutline(PdfFile& file, const CardMarks& cards, const std::vector<int>& pageIds);

// Writes the page labels (decimal, from 1 at each card's first page) and
// returns the number tree's object, or 0 without cards.
int WritePageLabels(PdfFile& file, const CardMarks& cards);

}  // namespace nrw::render::pdf
