#include "app/merge/part_format.h"

#include <optional>
#include <string_view>

#include "app/merge/merge_parts.h"

namespace ctps::merge {

namespace {

using nrw::render::OutputFormat;

std::optional<OutputFormat> FormatByContent(std::string_view start) {
  if (start.starts_with("{\"")) return OutputFormat::Bands;
  if (start.starts_with("%PDF-")) return OutputFormat::Pdf;
  if (start.starts_with("<!DOCTYPE html>")) return OutputFormat::Html;
  return std::nullopt;
}

}  // namespace

OutputFormat PartFormat(const std::string& part) {
  std::ifstream in = OpenPart(part);
  char start[16] = {};
  in.read(start, sizeof start);
  CheckRead(in, part);
  const std::string_view read(start, static_cast<size_t>(in.gcount()));
  if (const std::optional<OutputFormat> byContent = FormatByContent(read)) return *byContent;
  const std::optional<OutputFormat> byName = nrw::render::FormatByExtension(part);
  if (read.empty()) return byName.value_or(OutputFormat::Text);
  if (byName && *byName != OutputFormat::Text)
    MalformedPart(part, nrw::render::FormatName(*byName), "o começo do arquivo não é o desse formato");
  return OutputFormat::Text;
}

}  // namespace ctps::merge
