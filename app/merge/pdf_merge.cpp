// The PDF outputs of the slices joined through qpdf: every part's pages in
// order in one document, whose properties (title, subject...) and output
// intent are the first part's, its author every part's companies, with the
// parts' bookmarks joined (a company's cards under one bookmark however many
// parts they span) and their page labels carried on, in the parts' PDF
// version: the
// parts being PDF/A-1b, so is the joined file. A slice that printed nothing holds one
// blank page, since a document needs a page: the join leaves it out, unless
// every part is such a slice.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string_view>

// qpdf's headers without its old smart pointer, which this unit never uses.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pl_OStream.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "app/merge/merge_parts.h"
#include "host/render/pdf/pdf_document.h"
#include "host/render/pdf/pdf_metadata.h"
#include "host/sysutils/sysutils.h"

namespace ctps::merge {

namespace {

constexpr const char* kFormat = "PDF";

// The part read without repairs: qpdf mends a damaged file quietly (a file
// cut short gets its table of objects rebuilt from what is left), and a
// mended part would pass for a whole one.
std::unique_ptr<QPDF> ReadPart(const std::string& part) {
  OpenPart(part);  // a missing or unreadable part is told as for the other formats
  auto pdf = std::make_unique<QPDF>();
  pdf->setSuppressWarnings(true);
  pdf->setAttemptRecovery(false);
  try {
    pdf->processFile(part.c_str());
    // Every page is read now, so that a part damaged past its table of
    // objects fails here, not half-way through the writing.
    QPDFPageDocumentHelper(*pdf).getAllPages();
  } catch (const std::exception& e) {
    MalformedPart(part, kFormat, std::string("o qpdf não o lê (") + e.what() + ")");
  }
  if (pdf->anyWarnings()) MalformedPart(part, kFormat, "o arquivo está danificado");
  return pdf;
}

// The document's properties, where the PDF sink writes the note of a run
// that stopped early under a key of its own.
QPDFObjectHandle InfoOf(QPDF& pdf) {
  QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
  return info.isDictionary() ? info : QPDFObjectHandle::newDictionary();
}

void CheckCompleted(QPDF& pdf, const std::string& part) {
  QPDFObjectHandle note = InfoOf(pdf).getKey(std::string(nrw::render::pdf::kRunEndKey));
  if (!note.isString()) return;
  if (const std::optional<ReadEnd> end = EndFromNote(note.getUTF8Value()))
    PartEndedEarly(part, end->end, end->message);
}

// The operators that put marks on a page: paint a path, show text, draw an
// image or a shading. The others only set the state the marks are made in.
bool Paints(std::string_view op) {
  static const std::set<std::string_view> kPainting = {"S",  "s",  "f", "F",  "f*", "B",  "B*", "b",
                                                       "b*", "sh", "Do", "Tj", "TJ", "'", "\"", "EI"};
  return kPainting.count(op) != 0;
}

class MarkFinder : public QPDFObjectHandle::ParserCallbacks {
 public:
  using QPDFObjectHandle::ParserCallbacks::handleObject;
  void handleObject(QPDFObjectHandle object) override {
    if (object.isInlineImage() || (object.isOperator() && Paints(object.getOperatorValue()))) marked_ = true;
  }
  void handleEOF() override {}
  bool Marked() const { return marked_; }

 private:
  bool marked_ = false;
};

// Whether the part is the output of a slice that printed nothing: its one
// page bears no mark.
bool IsBlank(QPDF& pdf) {
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  if (pages.size() != 1) return false;
  MarkFinder finder;
  pages.front().parseContents(&finder);
  return !finder.Marked();
}

std::string TitleOf(QPDF& pdf) {
  QPDFObjectHandle title = InfoOf(pdf).getKey("/Title");
  return title.isString() ? title.getUTF8Value() : std::string();
}

bool SameBox(QPDFObjectHandle::Rectangle a, QPDFObjectHandle::Rectangle b) {
  // A hundredth of a point: the same page written twice gives the same text.
  constexpr double kTolerance = 0.01;
  return std::abs(a.llx - b.llx) < kTolerance && std::abs(a.lly - b.lly) < kTolerance &&
         std::abs(a.urx - b.urx) < kTolerance && std::abs(a.ury - b.ury) < kTolerance;
}

// Raises when the part is not of the first part's report and page, as the
// other formats refuse such a part.
void CheckSameReport(QPDF& first, const std::string& firstName, QPDF& pdf, const std::string& part) {
  if (TitleOf(pdf) != TitleOf(first))
    MalformedPart(part, kFormat, "o título difere do da parte '" + firstName + "' (outro relatório)");
  const QPDFObjectHandle::Rectangle page =
      QPDFPageDocumentHelper(first).getAllPages().front().getMediaBox().getArrayAsRectangle();
  for (QPDFPageObjectHelper& other : QPDFPageDocumentHelper(pdf).getAllPages())
    if (!SameBox(other.getMediaBox().getArrayAsRectangle(), page))
      MalformedPart(part, kFormat, "o tamanho da página difere do da parte '" + firstName + "' (outra página)");
}

// The text of a string of the information, or "".
std::string InfoString(QPDF& pdf, const char* key) {
  QPDFObjectHandle value = InfoOf(pdf).getKey(key);
  return value.isString() ? value.getUTF8Value() : std::string();
}

// The time of a date the PDF sink writes ("D:20241231235959Z"); 0 for
// another form.
std::time_t TimeOf(const std::string& date) {
  std::tm tm{};
  if (date.size() < 16 || date.compare(0, 2, "D:") != 0 ||
      std::sscanf(date.c_str() + 2, "%4d%2d%2d%2d%2d%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec) != 6)
    return 0;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return timegm(&tm);
}

// The joined file's information and its XMP metadata, written from one
// description as the sink writes them: the first part's, with the
// companies of every part as the author.
void WriteInformation(QPDF& first, const std::vector<std::string>& companies, QPDF& into) {
  std::string author;
  for (const std::string& company : companies) (author.empty() ? author : author += "; ") += company;
  // Named members one by one: this unit is built as C++17, as qpdf is.
  nrw::render::pdf::DocumentInfo info;
  info.title = InfoString(first, "/Title");
  info.author = author;
  info.subject = InfoString(first, "/Subject");
  info.keywords = InfoString(first, "/Keywords");
  info.creationTime = TimeOf(InfoString(first, "/CreationDate"));
  into.getTrailer().replaceKey(
      "/Info", into.makeIndirectObject(QPDFObjectHandle::parse(nrw::render::pdf::InformationDictionary(info))));
  QPDFObjectHandle metadata = QPDFObjectHandle::newStream(&into, nrw::render::pdf::XmpPacket(info));
  metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
  metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
  into.getRoot().replaceKey("/Metadata", metadata);
}

// The cards of a part, as its bookmarks name them, their first pages
// counted from `offset`: a bookmark with children is a company's, one
// without a card's, of the part's only company (its author) when it is at
// the top.
void AddCards(QPDF& part, size_t offset, nrw::render::pdf::CardMarks& cards) {
  std::map<QPDFObjGen, size_t> pageAt;
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(part).getAllPages())
    pageAt.emplace(page.getObjectHandle().getObjGen(), pageAt.size());
  const auto add = [&](QPDFOutlineObjectHelper& item, const std::string& company) {
    const auto at = pageAt.find(item.getDestPage().getObjGen());
    nrw::render::pdf::CardMark card;
    card.title = item.getTitle();
    card.company = company;
    card.firstPage = offset + (at == pageAt.end() ? 0 : at->second);
    cards.Add(card);
  };
  const std::string author = InfoString(part, "/Author");
  for (QPDFOutlineObjectHelper& item : QPDFOutlineDocumentHelper(part).getTopLevelOutlines()) {
    std::vector<QPDFOutlineObjectHelper> kids = item.getKids();
    if (kids.empty()) add(item, author);
    for (QPDFOutlineObjectHelper& kid : kids) add(kid, item.getTitle());
  }
}

// The bookmarks of `cards` in the joined file, grouped as the sink groups
// them.
void WriteOutline(QPDF& pdf, const nrw::render::pdf::CardMarks& cards) {
  if (cards.empty()) return;
  using nrw::render::pdf::OutlineItem;
  const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  const std::vector<OutlineItem> items = nrw::render::pdf::OutlineOf(cards);
  std::vector<QPDFObjectHandle> made;
  for (size_t i = 0; i < items.size(); ++i) made.push_back(pdf.makeIndirectObject(QPDFObjectHandle::newDictionary()));
  made[0].replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
  for (size_t i = 0; i < items.size(); ++i) {
    const OutlineItem& item = items[i];
    QPDFObjectHandle& object = made[i];
    if (i > 0) {
      object.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(std::string(TitleOf(cards, item))));
      object.replaceKey("/Parent", made[item.parent]);
    }
    if (item.prev != 0) object.replaceKey("/Prev", made[item.prev]);
    if (item.next != 0) object.replaceKey("/Next", made[item.next]);
    if (item.children != 0) {
      object.replaceKey("/First", made[item.first]);
      object.replaceKey("/Last", made[item.last]);
      const auto count = static_cast<long long>(i == 0 ? items.size() - 1 : item.children);
      object.replaceKey("/Count", QPDFObjectHandle::newInteger(i == 0 ? count : -count));
    }
    if (item.kind == OutlineItem::Kind::kCard) {
      QPDFObjectHandle dest = QPDFObjectHandle::newArray();
      dest.appendItem(pages[std::min(cards.FirstPage(item.of), pages.size() - 1)].getObjectHandle());
      dest.appendItem(QPDFObjectHandle::newName("/XYZ"));
      for (int n = 0; n < 3; ++n) dest.appendItem(QPDFObjectHandle::newNull());
      object.replaceKey("/Dest", dest);
    }
  }
  pdf.getRoot().replaceKey("/Outlines", made[0]);
  pdf.getRoot().replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
}

// What makes the first part PDF/A-1b besides its pages, which every part
// shares: its output intent, and the catalog's language and viewer
// preferences. The writer gives the joined file an /ID of its own.
void CopyConformance(QPDF& from, QPDF& into) {
  QPDFObjectHandle catalog = from.getRoot();
  QPDFObjectHandle root = into.getRoot();
  for (const char* key : {"/OutputIntents", "/Lang", "/ViewerPreferences"}) {
    if (!catalog.hasKey(key)) continue;
    // qpdf copies only indirect objects between files; the intents are a
    // direct array.
    QPDFObjectHandle value = catalog.getKey(key);
    if (!value.isIndirect()) value = from.makeIndirectObject(value);
    root.replaceKey(key, into.copyForeignObject(value));
  }
}

// The pages added one after the other hang from the root; past what PDF/A
// lets an array hold, they go under nodes of the root, as the sink writes
// them.
void SplitPageTree(QPDF& pdf) {
  QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
  QPDFObjectHandle pages = root.getKey("/Kids");
  const int count = pages.getArrayNItems();
  constexpr int kPerNode = static_cast<int>(nrw::render::pdf::kPagesPerTreeNode);
  if (count <= kPerNode) return;
  QPDFObjectHandle nodes = QPDFObjectHandle::newArray();
  for (int first = 0; first < count; first += kPerNode) {
    const int end = std::min(count, first + kPerNode);
    QPDFObjectHandle node = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    for (int i = first; i < end; ++i) {
      QPDFObjectHandle page = pages.getArrayItem(i);
      page.replaceKey("/Parent", node);
      kids.appendItem(page);
    }
    node.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    node.replaceKey("/Parent", root);
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(end - first));
    node.replaceKey("/Kids", kids);
    nodes.appendItem(node);
  }
  root.replaceKey("/Kids", nodes);
  pdf.updateAllPagesCache();
}

}  // namespace

void MergePdf(const std::vector<std::string>& parts, std::ostream& out) {
  // The parts stay open until the document is written: qpdf copies their
  // streams from them then.
  std::vector<std::unique_ptr<QPDF>> read;
  std::vector<bool> blank;
  for (const std::string& part : parts) {
    read.push_back(ReadPart(part));
    CheckCompleted(*read.back(), part);
    try {
      CheckSameReport(*read.front(), parts.front(), *read.back(), part);
      blank.push_back(IsBlank(*read.back()));
    } catch (const Exception&) {
      throw;
    } catch (const std::exception& e) {
      MalformedPart(part, kFormat, std::string("o qpdf não lê as suas páginas (") + e.what() + ")");
    }
  }
  // Parts all blank still make a document, of the first one's page.
  const bool allBlank = std::find(blank.begin(), blank.end(), false) == blank.end();
  if (allBlank) blank.front() = false;
  try {
    QPDF merged;
    merged.emptyPDF();
    QPDFPageDocumentHelper pages(merged);
    for (size_t i = 0; i < read.size(); ++i)
      if (!blank[i])
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*read[i]).getAllPages()) pages.addPage(page, false);
    // The parts' bookmarks, companies and page labels, carried on over the
    // pages before them.
    nrw::render::pdf::CardMarks cards;
    std::vector<std::string> companies;
    std::vector<QPDFObjectHandle> labels;
    bool labelled = false;
    size_t offset = 0;
    for (size_t i = 0; i < read.size(); ++i) {
      if (blank[i]) continue;
      QPDF& part = *read[i];
      AddCards(part, offset, cards);
      std::string author = InfoString(part, "/Author");
      for (size_t at = 0; !author.empty();) {
        const size_t end = author.find("; ", at);
        const std::string company = author.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (std::find(companies.begin(), companies.end(), company) == companies.end()) companies.push_back(company);
        if (end == std::string::npos) break;
        at = end + 2;
      }
      const size_t count = QPDFPageDocumentHelper(part).getAllPages().size();
      QPDFPageLabelDocumentHelper partLabels(part);
      if (partLabels.hasPageLabels()) {
        labelled = true;
        partLabels.getLabelsForPageRange(0, static_cast<long long>(count) - 1, static_cast<long long>(offset),
                                         labels);
      } else {
        // qpdf fails to make up the labels of a part that has none: its
        // pages are numbered from 1, as a viewer would.
        QPDFObjectHandle decimal = QPDFObjectHandle::newDictionary();
        decimal.replaceKey("/S", QPDFObjectHandle::newName("/D"));
        labels.push_back(QPDFObjectHandle::newInteger(static_cast<long long>(offset)));
        labels.push_back(decimal);
      }
      offset += count;
    }
    WriteInformation(*read.front(), companies, merged);
    WriteOutline(merged, cards);
    if (labelled) {
      QPDFNumberTreeObjectHelper tree = QPDFNumberTreeObjectHelper::newEmpty(merged);
      for (size_t i = 0; i + 1 < labels.size(); i += 2) {
        // A copy of the label's entries, the part's dictionary being of
        // another file.
        QPDFObjectHandle label = QPDFObjectHandle::newDictionary();
        for (const std::string& key : labels[i + 1].getKeys()) {
          QPDFObjectHandle value = labels[i + 1].getKey(key);
          if (value.isName()) label.replaceKey(key, QPDFObjectHandle::newName(value.getName()));
          if (value.isInteger()) label.replaceKey(key, QPDFObjectHandle::newInteger(value.getIntValue()));
          if (value.isString()) label.replaceKey(key, QPDFObjectHandle::newString(value.getStringValue()));
        }
        tree.insert(labels[i].getIntValue(), label);
      }
      merged.getRoot().replaceKey("/PageLabels", tree.getObjectHandle());
    }
    CopyConformance(*read.front(), merged);
    SplitPageTree(merged);
    Pl_OStream stream("junção", out);
    QPDFWriter writer(merged);
    writer.setOutputPipeline(&stream);
    // The parts' version (the highest, should they differ), not that of the
    // empty document their pages were added to.
    for (const std::unique_ptr<QPDF>& part : read)
      writer.setMinimumPDFVersion(part->getPDFVersion(), part->getExtensionLevel());
    // The same parts give the same file, byte for byte.
    writer.setDeterministicID(true);
    // As PDF/A wants, and as the parts are written.
    writer.setNewlineBeforeEndstream(true);
    writer.write();
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(std::string("Não foi possível juntar as partes PDF: ") + e.what());
  }
}

}  // namespace ctps::merge
