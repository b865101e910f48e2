// What lets a reader find their way through a document of many cards: one
// bookmark per card (under its company's when the document holds several
// companies) and page labels that number each card's pages from 1, as its
// sheets do.
#pragma once

#include <cstddef>
#include <string>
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

// The pairs of a page label number tree's leaf, at most: 4,096 elements,
// below the 8,191 PDF/A allows an array.
inline constexpr size_t kLabelsPerLeaf = 2048;

// An item of the outline: the root (index 0, no title), a company or a
// card, with the indexes of its children and, for a card, its first page.
struct OutlineItem {
  std::string title;
  std::vector<size_t> children;
  bool card = false;
  size_t page = 0;
};

// The outline of `cards`, the root first: with cards of more than one
// company each card is a child of its company's item, the companies in the
// order they first appear; with one, the cards are the root's children.
std::vector<OutlineItem> OutlineOf(const std::vector<CardMark>& cards);

// Writes the outline of `cards` (whose first pages are `pageIds`' objects)
// and returns its root's object, or 0 without cards. A company's item is
// shown closed.
int WriteOutline(PdfFile& file, const std::vector<CardMark>& cards, const std::vector<int>& pageIds);

// Writes the page labels (decimal, from 1 at each card's first page) and
// returns the number tree's object, or 0 without cards.
int WritePageLabels(PdfFile& file, const std::vector<CardMark>& cards);

}  // namespace nrw::render::pdf
