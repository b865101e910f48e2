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

}  // namespace

std::vector<OutlineItem> OutlineOf(const std::vector<CardMark>& cards) {
  std::vector<OutlineItem> items(1);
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
    items[parent].children.push_back(items.size());
    items.push_back({.title = card.title, .card = true, .page = card.firstPage});
  }
  return items;
}

int WriteOutline(PdfFile& file, const std::vector<CardMark>& cards, const std::vector<int>& pageIds) {
  if (cards.empty() || pageIds.empty()) return 0;
  const std::vector<OutlineItem> items = OutlineOf(cards);
  std::vector<int> ids(items.size()), parents(items.size()), prev(items.size()), next(items.size());
  for (int& id : ids) id = file.NewObject();
  for (size_t i = 0; i < items.size(); ++i) {
    const std::vector<size_t>& children = items[i].children;
    for (size_t c = 0; c < children.size(); ++c) {
      parents[children[c]] = ids[i];
      if (c > 0) prev[children[c]] = ids[children[c - 1]];
      if (c + 1 < children.size()) next[children[c]] = ids[children[c + 1]];
    }
  }
  for (size_t i = 0; i < items.size(); ++i) {
    const OutlineItem& item = items[i];
    std::string body = i == 0 ? "<< /Type /Outlines" : "<< /Title " + TextString(item.title);
    if (parents[i] != 0) AppendReference(body, "/Parent", parents[i]);
    if (prev[i] != 0) AppendReference(body, "/Prev", prev[i]);
    if (next[i] != 0) AppendReference(body, "/Next", next[i]);
    if (!item.children.empty()) {
      AppendReference(body, "/First", ids[item.children.front()]);
      AppendReference(body, "/Last", ids[item.children.back()]);
      // The root counts every item open under it; a company's is shown
      // closed (negative), so 10,000 cards open as a short list.
      body += " /Count ";
      AppendInteger(body, i == 0 ? static_cast<int64_t>(items.size() - 1) : -static_cast<int64_t>(item.children.size()));
    }
    if (item.card) {
      body += " /Dest [";
      AppendInteger(body, pageIds[std::min(item.page, pageIds.size() - 1)]);
      body += " 0 R /XYZ null null null]";
    }
    body += " >>";
    file.WriteObject(ids[i], body);
  }
  return ids[0];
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
