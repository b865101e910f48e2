#include "app/merge/part_format.h"

#include <cerrno>
#include <fstream>
#include <string_view>

#include "app/merge/merge_parts.h"
#include "host/platform/platform.h"
#include "host/sysutils/sysutils.h"

namespace ctps::merge {

namespace {

using nrw::render::OutputFormat;

// Enough of a file for the start of every format's first line.
constexpr size_t kSignatureBytes = 16;
// Enough of a text output for its first page, however wide.
constexpr size_t kFirstPageBytes = 1 << 20;

std::optional<OutputFormat> FormatByContent(std::string_view start) {
  if (JsonLineKind(start) != JsonLine::Other) return OutputFormat::Bands;
  if (start.starts_with("%PDF-")) return OutputFormat::Pdf;
  if (start.starts_with("<!DOCTYPE html>")) return OutputFormat::Html;
  return std::nullopt;
}

// Up to `size` bytes from the start of the file open in `in`.
std::string StartOf(std::ifstream& in, size_t size) {
  std::string start(size, '\0');
  in.read(start.data(), static_cast<std::streamsize>(size));
  start.resize(static_cast<size_t>(in.gcount()));
  return start;
}

}  // namespace

std::optional<OutputFormat> PartFormat(const std::string& part) {
  std::ifstream in = OpenPart(part);
  const std::string start = StartOf(in, kSignatureBytes);
  CheckRead(in, part);
  if (const std::optional<OutputFormat> byContent = FormatByContent(start)) return *byContent;
  const std::optional<OutputFormat> byName = nrw::render::FormatByExtension(part);
  if (byName && *byName != OutputFormat::Text)
    MalformedPart(part, nrw::render::FormatName(*byName),
                  start.empty() ? "o arquivo está vazio" : "o começo do arquivo não é o desse formato");
  if (start.empty()) return std::nullopt;
  return OutputFormat::Text;
}

bool StartsAsOutputOf(const std::string& path, OutputFormat format) {
  errno = 0;
  std::ifstream in(nrw::platform::Utf8Path(path), std::ios::binary);
  const std::string start = in ? StartOf(in, kFirstPageBytes) : std::string();
  if (!in && !in.eof())
    throw Exception("Não foi possível ler '" + path + "', que --out substituiria: " +
                    nrw::platform::ErrorReason(errno != 0 ? errno : EIO));
  if (start.empty()) return true;
  const std::optional<OutputFormat> byContent = FormatByContent(start);
  if (format == OutputFormat::Text) return !byContent && StartsAsTextPages(start);
  return byContent == format;
}

}  // namespace ctps::merge
