// What a document says of itself, written twice from one description so
// the two never disagree: the document information dictionary, and the
// XMP metadata stream that PDF/A-1b asks for beside it, which also says the
// file conforms to PDF/A-1b.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace nrw::render::pdf {

// The key of the document information, and the XMP property (of the
// program's own schema, which the packet describes), that hold the note of
// a run that stopped early (host/render/run_end_note.h).
inline constexpr std::string_view kRunEndKey = "/RunEnd";
inline constexpr std::string_view kRunEndNamespace = "urn:ctps-report:xmp:run:1.0#";

// What a viewer shows in the file's properties. An empty entry is left out.
struct DocumentInfo {
  std::string title;
  std::string author;
  std::string subject;
  std::string keywords;
  // The language of the text (the catalog's /Lang), "pt-BR"; empty: none said.
  std::string language;
  // The run-end note; empty for a run that completed.
  std::string runEnd;
  std::time_t creationTime = 0;
};

// "<< /Title ... /Producer (ctps-report) /CreationDate ... >>".
std::string InformationDictionary(const DocumentInfo& info);

// The XMP packet of the same entries, with the PDF/A-1b identification
// (part 1, conformance B), in UTF-8.
std::string XmpPacket(const DocumentInfo& info);

}  // namespace nrw::render::pdf
