#include "host/render/pdf/pdf_navigation.h"

#include <algorithm>
#include <map>

#include "host/render/pdf/pdf_file.h"
#include "host/render/pdf/pdf_numbers.h"
#include "host/render/pdf/pdf_objects.h"

namespace nrw::render::pdf {

namespace {

void AppendReference(std::string& out, std::string_view key, int id) {
  out += ' ';
  out += key;
  out += ' ';
  AppendInteger(out, id);
  out += " 0 R";
}

// An outline item or the root: its title (none for the root), its parent and
// siblings, its children and, for a card, the page it opens at.
struct Item {
  int id = 0;
  std::string title;
  int parent = 0, prev = 0, next = 0;
  std::vector<size_t> children;  // indexes into the items
  int page = 0;                  // the page object a card's bookmark opens
};

}  // namespace

int WriteOutline(PdfFile& file, const std::vector<CardMark>& cards, const std::vector<int>& pageIds) {
  if (cards.empty()) return 0;
  std::vector<Item> items(1);
  items[0].id = file.NewObject();
  std::map<std::string, size_t> companies;
  for (const CardMark& card : cards) companies.emplace(card.company, 0);
  const bool grouped = companies.size() > 1;
  for (const CardMark& card : cards) {
    size_t parent = 0;
    if (grouped) {
      size_t& company = companies[card.company];
      if (company == 0) {
        company = items.size();
        items.push_back({.title = card.company.empty() ? "(sem empresa)" : card.company});
        items[0].children.push_back(company);
      }
      parent = company;
    }
    const size_t at = items.size();
    items.push_back({.title = card.title,
                     .page = card.firstPage < pageIds.size() ? pageIds[card.firstPage] : pageIds.back()});
    items[parent].children.push_back(at);
  }
  for (size_t i = 1; i < items.size(); ++i) items[i].id = file.NewObject();
  for (Item& item : items)
    for (size_t c = 0; c < item.children.size(); ++c) {
      Item& child = items[item.children[c]];
      child.parent = item.id;
      if (c > 0) child.prev = items[item.children[c - 1]].id;
      if (c + 1 < item.children.size()) child.next = items[item.children[c + 1]].id;
    }
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& item = items[i];
    std::string body = i == 0 ? "<< /Type /Outlines" : "<< /Title " + TextString(item.title);
    if (item.parent != 0) AppendReference(body, "/Parent", item.parent);
    if (item.prev != 0) AppendReference(body, "/Prev", item.prev);
    if (item.next != 0) AppendReference(body, "/Next", item.next);
    if (!item.children.empty()) {
      AppendReference(body, "/First", items[item.children.front()].id);
      AppendReference(body, "/Last", items[item.children.back()].id);
      // The root counts every item open under it; a company's is shown
      // closed (negative), so 10,000 cards open as a short list.
      body += " /Count ";
      AppendInteger(body, i == 0 ? static_cast<int64_t>(items.size() - 1) : -static_cast<int64_t>(item.children.size()));
    }
    if (item.page != 0) {
      body += " /Dest [";
      AppendInteger(body, item.page);
      body += " 0 R /XYZ null null null]";
    }
    body += " >>";
    file.WriteObject(item.id, body);
  }
  return items[0].id;
}

int WritePageLabels(PdfFile& file, const std::vector<CardMark>& cards) {
  if (cards.empty()) return 0;
  // The first page has a label even when no card begins there (a page
  // before the first card).
  std::vector<size_t> starts;
  if (cards.front().firstPage != 0) starts.push_back(0);
  for (const CardMark& card : cards)
    if (starts.empty() || card.firstPage > starts.back()) starts.push_back(card.firstPage);
  const auto leafPairs = [&](size_t first, size_t end) {
    std::string nums = "/Nums [";
    for (size_t i = first; i < end; ++i) {
      AppendInteger(nums, static_cast<int64_t>(starts[i]));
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
  file.WriteObject(root, kids);
  return root;
}

}  // namespace nrw::render::pdf
