/*
 * Writes the numbered objects of a PDF and the cross-reference table that locates them. NewObject
 * gives out a number, which other objects may name before its own is written; a write method later
 * records the offset and puts the bytes. All output passes through Put, whose running count and
 * checksums give Finish the offsets and the file's /ID. Finish must come last.
 */
#include "host/render/pdf/pdf_file.h"

#include <zlib.h>

#include <algorithm>

#include "host/render/pdf/pdf_numbers.h"
#include "host/render/pdf/pdf_objects.h"

namespace nrw::render::pdf {

PdfFile::PdfFile(std::ostream& out) : out_(out) {
  // The comment's bytes above 127 tell transfer programs the file is binary.
  Put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

int PdfFile::NewObject() {
  // Object `id` sits at index id - 1. The 0 stands until Begin sets the offset, and cannot be a
  // real one, as the header takes the first 15 bytes.
  offsets_.push_back(0);
  return static_cast<int>(offsets_.size());
}

void PdfFile::Put(std::string_view bytes) {
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  written_ += bytes.size();
  // zlib's length is 32 bits wide.
  for (size_t at = 0; at < bytes.size(); at += 1u << 30) {
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data() + at);
    const auto size = static_cast<uInt>(std::min<size_t>(bytes.size() - at, 1u << 30));
    crc_ = static_cast<uint32_t>(crc32(crc_, data, size));
    adler_ = static_cast<uint32_t>(adler32(adler_, data, size));
  }
}

// Records the offset before any byte of the object is put. The opening waits in scratch_, which
// the caller must complete and Put first.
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
  PutStream(id, dictionary, data, true);
}

void PdfFile::WritePlainStream(int id, std::string_view dictionary, std::string_view data) {
  PutStream(id, dictionary, data, false);
}

// Compresses nothing: with `deflated`, `data` must already be in zlib format. /Length leaves out
// the newline before endstream.
void PdfFile::PutStream(int id, std::string_view dictionary, std::string_view data, bool deflated) {
  Begin(id);
  scratch_ += "<< /Length ";
  AppendInteger(scratch_, static_cast<int64_t>(data.size()));
  if (deflated) scratch_ += " /Filter /FlateDecode";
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
  // Taken before the table goes out, since Put moves written_ on.
  const uint64_t xref = written_;
  std::string id;
  std::string table = "xref\n0 ";
  AppendInteger(table, static_cast<int64_t>(offsets_.size()) + 1);
  table += "\n0000000000 65535 f \n";
  for (const uint64_t offset : offsets_) {
    // Ten digits, as the table's fixed 20-byte entries need.
    char entry[21] = "0000000000 00000 n \n";
    uint64_t value = offset;
    for (int i = 9; i >= 0; --i, value /= 10) entry[i] = static_cast<char>('0' + value % 10);
    // A number whose object was never written, such as an unused font's, becomes a free entry.
    if (offset == 0) entry[17] = 'f';
    table.append(entry, 20);
    // Put in parts of about 64 KB, so the text held does not grow with the number of objects.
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
  table += " 0 R /ID [<";
  for (const uint32_t word : {crc_, adler_, static_cast<uint32_t>(xref >> 32), static_cast<uint32_t>(xref)}) {
    AppendHex16(id, word >> 16);
    AppendHex16(id, word & 0xFFFF);
  }
  table += id + "> <" + id + ">] >>\nstartxref\n";
  AppendInteger(table, static_cast<int64_t>(xref));
  table += "\n%%EOF\n";
  Put(table);
}

}  // namespace nrw::render::pdf
