// The body of a PDF file as it is written: numbered objects and streams in
// the order they come, the offset of each kept for the cross-reference
// table, which ends the file with its trailer.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace nrw::render::pdf {

class PdfFile {
 public:
  // Writes the header to `out`, which must outlive the file. Write errors
  // show in Failed(), never as exceptions: the caller words them.
  explicit PdfFile(std::ostream& out);

  // A number for an object to be written later (objects may be written in
  // any order, each once).
  int NewObject();
  // "ID 0 obj BODY endobj".
  void WriteObject(int id, std::string_view body);
  // A stream whose `data` is already deflated; `dictionary` holds the
  // entries besides /Length and /Filter ("", "/Length1 123" or
  // "/Subtype /CIDFontType0C").
  void WriteStream(int id, std::string_view dictionary, std::string_view data);
  // A stream written as it is, without a filter (the XMP metadata, which
  // PDF/A wants readable as it stands).
  void WritePlainStream(int id, std::string_view dictionary, std::string_view data);
  // The cross-reference table and the trailer naming the catalog and the
  // document information, with the file's /ID: a digest of every byte
  // before it, so the same document gives the same file and another
  // document another /ID. Then nothing more may be written.
  void Finish(int catalog, int info);

  uint64_t BytesWritten() const { return written_; }
  bool Failed() const { return out_.fail(); }

 private:
  void Put(std::string_view bytes);
  void Begin(int id);
  void PutStream(int id, std::string_view dictionary, std::string_view data, bool deflated);

  std::ostream& out_;
  uint64_t written_ = 0;
  // The CRC-32 and the Adler-32 of the bytes written: with the length, the
  // /ID.
  uint32_t crc_ = 0, adler_ = 1;
  // By object number (from 1); 0 for one not written.
  std::vector<uint64_t> offsets_;
  std::string scratch_;
};

}  // namespace nrw::render::pdf
