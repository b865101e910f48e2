/*
 * Streams a PDF's objects to an output while counting bytes, so that the closing table can tell
 * where each object starts. Begin notes the count for a number from NewObject and starts scratch_
 * with the heading, then Put sends the bytes and advances the count. Output that bypassed Put
 * would shift the offsets noted after it.
 */
#include "host/render/pdf/pdf_file.h"

#include "host/render/pdf/pdf_numbers.h"

namespace nrw::render::pdf {

PdfFile::PdfFile(std::ostream& out) : out_(out) {
  // The comment's bytes above 127 tell transfer programs the file is binary.
  Put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

int PdfFile::NewObject() {
  // Zero can stand for "not written" because the constructor's 15-byte header comes first, so no
  // object starts at offset 0.
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size());
}

void PdfFile::Put(std::string_view bytes) {
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  written_ += bytes.size();
}

void PdfFile::Begin(int id) {
  offsets_[static_cast<size_t>(id) - 1] = written_;
  scratch_.clear();
  AppendInteger(scratch_, id);
  scratch_ += " 0 obj\n";
}

void PdfFile::WriteObject(int id, std::string_view body) {
  Begin(id);
  scratch_.append(body);
  scratch_ += "\nendobj\n";
  Put(scratch_);
}

void PdfFile::WriteStream(int id, std::string_view dictionary, std::string_view data) {
  Begin(id);
  scratch_ += "<< /Length ";
  AppendInteger(scratch_, static_cast<int64_t>(data.size()));
  scratch_ += " /Filter /FlateDecode";
  if (!dictionary.empty()) {
    scratch_.push_back(' ');
    scratch_.append(dictionary);
  }
  scratch_ += " >>\nstream\n";
  Put(scratch_);
  Put(data);
  Put("\nendstream\nendobj\n");
}

void PdfFile::Finish(int catalog, int info) {
  // Taken before the Put calls below move written_ on, as startxref must give the table's first
  // byte.
  const uint64_t xref = written_;
  std::string table = "xref\n0 ";
  // One more than the objects, for entry 0, which heads the free list.
  AppendInteger(table, static_cast<int64_t>(offsets_.size()) + 1);
  table += "\n0000000000 65535 f \n";
  for (const uint64_t offset : offsets_) {
    // Ten digits, as the table's fixed 20-byte entries need.
    char entry[21] = "0000000000 00000 n \n";
    uint64_t value = offset;
    for (int i = 9; i >= 0; --i, value /= 10) entry[i] = static_cast<char>('0' + value % 10);
    if (offset == 0) entry[17] = 'f';
    table.append(entry, 20);
    if (table.size() >= 1 << 16) {
      Put(table);
      table.clear();
    }
  }
  table += "trailer\n<< /Size ";
  AppendInteger(table, static_cast<int64_t>(offsets_.size()) + 1);
  table += " /Root ";
  AppendInteger(table, catalog);
  table += " 0 R /Info ";
  AppendInteger(table, info);
  table += " 0 R >>\nstartxref\n";
  AppendInteger(table, static_cast<int64_t>(xref));
  table += "\n%%EOF\n";
  Put(table);
}

}  // namespace nrw::render::pdf
