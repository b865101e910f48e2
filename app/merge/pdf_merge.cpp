// The PDF outputs of the slices joined through qpdf: every part's pages in
// order in one document, whose properties (title, author...) are the first
// part's.
#include <memory>

// qpdf's headers without its old smart pointer, which this unit never uses.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pl_OStream.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include "app/merge/merge_parts.h"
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

// The document's properties, which the page formats' sink gives the note of
// a run that stopped early as its subject.
QPDFObjectHandle InfoOf(QPDF& pdf) {
  QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
  return info.isDictionary() ? info : QPDFObjectHandle::newDictionary();
}

void CheckCompleted(QPDF& pdf, const std::string& part) {
  QPDFObjectHandle subject = InfoOf(pdf).getKey("/Subject");
  if (!subject.isString()) return;
  if (const std::optional<ReadEnd> end = EndFromNote(subject.getUTF8Value()))
    PartEndedEarly(part, end->end, end->message);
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

}  // namespace

void MergePdf(const std::vector<std::string>& parts, std::ostream& out) {
  // The parts stay open until the document is written: qpdf copies their
  // streams from them then.
  std::vector<std::unique_ptr<QPDF>> read;
  for (const std::string& part : parts) {
    read.push_back(ReadPart(part));
    CheckCompleted(*read.back(), part);
  }
  try {
    QPDF merged;
    merged.emptyPDF();
    QPDFPageDocumentHelper pages(merged);
    for (const std::unique_ptr<QPDF>& part : read)
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*part).getAllPages()) pages.addPage(page, false);
    merged.getTrailer().replaceKey("/Info", CopiedInfo(*read.front(), merged));
    Pl_OStream stream("junção", out);
    QPDFWriter writer(merged);
    writer.setOutputPipeline(&stream);
    // The same parts give the same file, byte for byte.
    writer.setDeterministicID(true);
    writer.write();
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(std::string("Não foi possível juntar as partes PDF: ") + e.what());
  }
}

}  // namespace ctps::merge
