/*
 * Turns the gathered cards into the two navigation trees of a PDF: the outline with its bookmarks,
 * and the number tree of page labels. The outline is first built in memory as a flat vector whose
 * links are indexes, then written out with each index turned into an object number. The page
 * labels need only the cards' first pages and share nothing else with the outline.
 */
#include "host/render/pdf/pdf_navigation.h"

#include <algorithm>

#include "host/render/pdf/pdf_file.h"
#include "host/render/pdf/pdf_numbers.h"
#include "host/render/pdf/pdf_objects.h"

namespace nrw::render::pdf {

namespace {

// The leading blank lets a reference follow whatever `out` already ends with; the 0 is the
// object's generation.
void AppendReference(std::string& out, std::string_view key, int id) {
  out += ' ';
  out += key;
  out += ' ';
  AppendInteger(out, id);
  out += " 0 R";
}

}  // namespace

void CardMarks::Add(const CardMark& card) {
  // The size is read before the push below, so a new company gets the very index it is about to
  // take; a known one keeps its first.
  const auto [at, added] = companyIndex_.try_emplace(card.company, static_cast<uint32_t>(companies_.size()));
  if (added) companies_.push_back(card.company);
  companyOf_.push_back(at->second);
  titles_ += card.title;
  // Only ends are kept, since a title begins where the one before it ended: "Ana" and "Rui B" give
  // ends 3 and 8, so Title(1) is 5 bytes from 3.
  titleEnds_.push_back(titles_.size());
  firstPages_.push_back(card.firstPage);
}

std::string_view CardMarks::Title(size_t card) const {
  const size_t begin = card == 0 ? 0 : titleEnds_[card - 1];
  return std::string_view(titles_).substr(begin, titleEnds_[card] - begin);
}

std::vector<OutlineItem> OutlineOf(const CardMarks& cards) {
  // An empty company name counts as a company here, so cards with and without one are grouped.
  const bool grouped = cards.Companies().size() > 1;
  std::vector<OutlineItem> items(1);
  items.reserve(1 + cards.size() + (grouped ? cards.Companies().size() : 0));
  // Makes the item last made the last child of `parent`.
  const auto adopt = [&items](uint32_t parent) {
    const auto child = static_cast<uint32_t>(items.size() - 1);
    // Stays valid because nothing is pushed to `items` while adopt runs; the child must already be
    // there.
    OutlineItem& up = items[parent];
    if (up.last != 0) {
      items[up.last].next = child;
      items[child].prev = up.last;
    } else {
      up.first = child;
    }
    up.last = child;
    ++up.children;
    items[child].parent = parent;
  };
  std::vector<uint32_t> companyItems(grouped ? cards.Companies().size() : 0);
  for (size_t card = 0; card < cards.size(); ++card) {
    uint32_t parent = 0;
    if (grouped) {
      uint32_t& company = companyItems[cards.CompanyOf(card)];
      // Index 0 is the root, so 0 can mean that the company has no item yet. The item is made at
      // its first card, and later cards find it even when companies alternate.
      if (company == 0) {
        company = static_cast<uint32_t>(items.size());
        items.push_back({.kind = OutlineItem::Kind::kCompany, .of = static_cast<uint32_t>(cards.CompanyOf(card))});
        adopt(0);
      }
      parent = company;
    }
    items.push_back({.kind = OutlineItem::Kind::kCard, .of = static_cast<uint32_t>(card)});
    adopt(parent);
  }
  return items;
}

// The view points into `cards` or at a literal, so it must not outlive `cards` or a later Add.
std::string_view TitleOf(const CardMarks& cards, const OutlineItem& item) {
  switch (item.kind) {
    case OutlineItem::Kind::kCard:
      return cards.Title(item.of);
    case OutlineItem::Kind::kCompany: {
      const std::string& company = cards.Companies()[item.of];
      return company.empty() ? std::string_view("(sem empresa)") : std::string_view(company);
    }
    case OutlineItem::Kind::kRoot:
      break;
  }
  return {};
}

int WriteOutline(PdfFile& file, const CardMarks& cards, const std::vector<int>& pageIds) {
  if (cards.empty() || pageIds.empty()) return 0;
  const std::vector<OutlineItem> items = OutlineOf(cards);
  // The items' objects are numbered in a row, in the items' order.
  const int base = file.NewObject();
  // idOf relies on these numbers being consecutive, so no other object may be reserved in between.
  // All are reserved before any is written because /Next and /First name items further on.
  for (size_t i = 1; i < items.size(); ++i) file.NewObject();
  const auto idOf = [base](uint32_t item) { return base + static_cast<int>(item); };
  std::string body;
  for (size_t i = 0; i < items.size(); ++i) {
    const OutlineItem& item = items[i];
    if (i == 0) {
      body = "<< /Type /Outlines";
    } else {
      body = "<< /Title ";
      body += TextString(TitleOf(cards, item));
      AppendReference(body, "/Parent", idOf(item.parent));
    }
    if (item.prev != 0) AppendReference(body, "/Prev", idOf(item.prev));
    if (item.next != 0) AppendReference(body, "/Next", idOf(item.next));
    if (item.children != 0) {
      AppendReference(body, "/First", idOf(item.first));
      AppendReference(body, "/Last", idOf(item.last));
      // The root counts every item open under it; a company's is shown
      // closed (negative), so 10,000 cards open as a short list.
      body += " /Count ";
      AppendInteger(body, i == 0 ? static_cast<int64_t>(items.size() - 1) : -static_cast<int64_t>(item.children));
    }
    if (item.kind == OutlineItem::Kind::kCard) {
      body += " /Dest [";
      // A first page beyond the last one is held to the last: index 7 with 5 pages goes to
      // pageIds[4]. The check for empty `pageIds` above keeps the subtraction from wrapping. The
      // nulls leave the viewer's position and zoom as they are.
      AppendInteger(body, pageIds[std::min(cards.FirstPage(item.of), pageIds.size() - 1)]);
      body += " 0 R /XYZ null null null]";
    }
    body += " >>";
    file.WriteObject(idOf(static_cast<uint32_t>(i)), body);
  }
  return base;
}

int WritePageLabels(PdfFile& file, const CardMarks& cards) {
  if (cards.empty()) return 0;
  // The first page has a label even when no card begins there (a page
  // before the first card).
  std::vector<size_t> starts;
  if (cards.FirstPage(0) != 0) starts.push_back(0);
  // Keys of a number tree must ascend without repeats, so a card starting on the same page as the
  // one before adds none: first pages 2, 2, 5 give 0, 2, 5.
  for (size_t card = 0; card < cards.size(); ++card)
    if (starts.empty() || cards.FirstPage(card) > starts.back()) starts.push_back(cards.FirstPage(card));
  const auto leafPairs = [&](size_t first, size_t end) {
    std::string nums = "/Nums [";
    for (size_t i = first; i < end; ++i) {
      AppendInteger(nums, static_cast<int64_t>(starts[i]));
      // Without a /St entry a range counts from 1, which restarts the numbers at each card.
      nums += " << /S /D >> ";
    }
    nums += "]";
    return nums;
  };
  const int root = file.NewObject();
  if (starts.size() <= kLabelsPerLeaf) {
    file.WriteObject(root, "<< " + leafPairs(0, starts.size()) + " >>");
    return root;
  }
  std::string kids = "<< /Kids [";
  for (size_t first = 0; first < starts.size(); first += kLabelsPerLeaf) {
    // 5,000 starts make leaves of 2,048, 2,048 and 904 pairs; /Limits gives each leaf's lowest and
    // highest key.
    const size_t end = std::min(starts.size(), first + kLabelsPerLeaf);
    const int leaf = file.NewObject();
    std::string body = "<< /Limits [";
    AppendInteger(body, static_cast<int64_t>(starts[first]));
    body += ' ';
    AppendInteger(body, static_cast<int64_t>(starts[end - 1]));
    body += "] " + leafPairs(first, end) + " >>";
    file.WriteObject(leaf, body);
    AppendInteger(kids, leaf);
    kids += " 0 R ";
  }
  kids += "] >>";
  // Written last, once the leaves' numbers are known, under the number reserved before them.
  file.WriteObject(root, kids);
  return root;
}

}  // namespace nrw::render::pdf
