// The PDF outputs of the slices joined through qpdf: every part's pages in
// order in one document, whose properties (title, author...), XMP metadata
// and output intent are the first part's, in the parts' PDF version: the
// parts being PDF/A-1b, so is the joined file. A slice that printed nothing holds one
// blank page, since a document needs a page: the join leaves it out, unless
// every part is such a slice.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string_view>

// qpdf's headers without its old smart pointer, which this unit never uses.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pl_OStream.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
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

// The properties are strings and names only (the writer gives no other),
// copied as values: the part's own dictionary may be a direct object, which
// qpdf copies between files only when indirect.
QPDFObjectHandle CopiedInfo(QPDF& from, QPDF& into) {
  QPDFObjectHandle copy = QPDFObjectHandle::newDictionary();
  QPDFObjectHandle info = InfoOf(from);
  for (const std::string& key : info.getKeys()) {
    QPDFObjectHandle value = info.getKey(key);
    if (value.isString()) copy.replaceKey(key, QPDFObjectHandle::newString(value.getStringValue()));
    if (value.isName()) copy.replaceKey(key, QPDFObjectHandle::newName(value.getName()));
  }
  return into.makeIndirectObject(copy);
}

// What makes the first part PDF/A-1b besides its pages, which every part
// shares: its XMP metadata, which agrees with the information copied from
// it, and its output intent. The writer gives the joined file an /ID of
// its own.
void CopyConformance(QPDF& from, QPDF& into) {
  QPDFObjectHandle catalog = from.getRoot();
  QPDFObjectHandle root = into.getRoot();
  for (const char* key : {"/Metadata", "/OutputIntents"}) {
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
    merged.getTrailer().replaceKey("/Info", CopiedInfo(*read.front(), merged));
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
