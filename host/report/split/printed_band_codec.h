// A printed band as bytes and back: how a slice of a run keeps its bands
// until they are handed, in order, to the run's real sink. Every field of
// PrintedBand travels, so the band read back prints exactly as the one
// written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/report/band_sink.h"
#include "host/report/layout.h"

namespace nrw::report {

// Appends fixed-size numbers and length-prefixed texts to a byte string, in
// the machine's own byte order: what is written is read back by the same
// process.
class ByteWriter {
 public:
  explicit ByteWriter(std::string& out) : out_(out) {}
  void Int(int32_t value) { Raw(&value, sizeof value); }
  void Real(double value) { Raw(&value, sizeof value); }
  void Text(std::string_view text) {
    Int(static_cast<int32_t>(text.size()));
    out_.append(text);
  }
  void Raw(const void* data, size_t size) { out_.append(static_cast<const char*>(data), size); }

 private:
  std::string& out_;
};

// Reads what ByteWriter wrote. Reading past the end raises Exception
// "Registro de impressão truncado.": the bytes were cut or are not a record.
class ByteReader {
 public:
  explicit ByteReader(std::string_view in) : in_(in) {}
  int32_t Int() {
    int32_t value = 0;
    Raw(&value, sizeof value);
    return value;
  }
  double Real() {
    double value = 0;
    Raw(&value, sizeof value);
    return value;
  }
  // The text's bytes, pointing into the reader's input.
  std::string_view Text();
  void Raw(void* data, size_t size);
  bool AtEnd() const { return at_ == in_.size(); }

 private:
  std::string_view in_;
  size_t at_ = 0;
};

// Writes `band`, whose definition lies in `layout` (a band of its map, its
// page header or its page footer). A placed line must point into its cell's
// text, as band_sink.h says; one that does not raises Exception.
void WritePrintedBand(ByteWriter& out, const PrintedBand& band, const Layout& layout);
// Reads a band written by WritePrintedBand into `band`, reusing its strings
// and vectors. Its definition and output names are looked up in `layout`,
// which holds the same bands as the writer's (a copy of it, say), and stay
// valid while `layout` does. Raises Exception for bytes that are cut, and for a band `layout`
// lacks ("Banda N não existe no layout do relatório.").
void ReadPrintedBand(ByteReader& in, const Layout& layout, PrintedBand& band);

}  // namespace nrw::report
