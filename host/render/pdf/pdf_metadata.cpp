/*
 * Turns a DocumentInfo into the two records of it that a PDF carries: the information dictionary
 * and the XMP packet. Text from the caller passes through one cleaning step first, then gets the
 * escaping of the place it lands in, so that both records show the same characters, as PDF/A-1
 * asks of them. The functions keep no state and return strings, leaving the writing of objects to
 * the caller. A field added to one record, or a change to when one is left out, needs its match in
 * the other.
 */
#include "host/render/pdf/pdf_metadata.h"

#include "host/render/pdf/pdf_objects.h"
#include "host/sysutils/utf8.h"

namespace nrw::render::pdf {

namespace {

// Goes into the dictionary between bare parentheses, without TextString, so it must stay plain
// ASCII with no parenthesis or backslash.
constexpr std::string_view kProducer = "ctps-report";

// `text` as both the information and the XMP show it: each byte that
// starts no well-formed UTF-8 sequence as U+FFFD, and the control
// characters XML cannot hold as spaces.
std::string Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    // Utf8Decode moves `at` past what it read, which is all that advances the loop.
    const char32_t code = Utf8Decode(text, at);
    if (code < 0x20 && code != '\t' && code != '\n' && code != '\r')
      out.push_back(' ');
    else
      Utf8Append(out, code);
  }
  return out;
}

// `text` as XML character data.
std::string XmlText(std::string_view text) {
  std::string out;
  // One pass over the bytes, so the ampersand of an entity just added is not escaped again. Bytes
  // of multi-byte UTF-8 characters are all 0x80 or above and match no case. Quotes stay as they
  // are: the result fits between tags, not inside an attribute.
  for (const char c : Shown(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// `text` as a text string of the information.
std::string InfoText(std::string_view text) { return TextString(Shown(text)); }

// A language alternative with a single default entry, the form XMP gives titles and descriptions.
// `property` goes in unescaped, and the enclosing description must declare its prefix.
void AppendAlternative(std::string& out, std::string_view property, std::string_view value) {
  out += "<" + std::string(property) + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlText(value) +
         "</rdf:li></rdf:Alt></" + std::string(property) + ">\n";
}

void AppendSimple(std::string& out, std::string_view property, std::string_view value) {
  out += "<" + std::string(property) + ">" + XmlText(value) + "</" + std::string(property) + ">\n";
}

// The description of the program's own schema, which a PDF/A reader needs
// for any property outside the standard ones; %s stands for its namespace.
constexpr std::string_view kRunEndSchema =
    "<rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\""
    " xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\""
    " xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
    "<pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\">\n"
    "<pdfaSchema:schema>ctps-report</pdfaSchema:schema>\n"
    "<pdfaSchema:namespaceURI>%s</pdfaSchema:namespaceURI>\n"
    "<pdfaSchema:prefix>ctps</pdfaSchema:prefix>\n"
    "<pdfaSchema:property><rdf:Seq><rdf:li rdf:parseType=\"Resource\">\n"
    "<pdfaProperty:name>RunEnd</pdfaProperty:name>\n"
    "<pdfaProperty:valueType>Text</pdfaProperty:valueType>\n"
    "<pdfaProperty:category>external</pdfaProperty:category>\n"
    "<pdfaProperty:description>How a run that stopped early ended</pdfaProperty:description>\n"
    "</rdf:li></rdf:Seq></pdfaSchema:property>\n"
    "</rdf:li></rdf:Bag></pdfaExtension:schemas>\n"
    "</rdf:Description>\n";

}  // namespace

std::string InformationDictionary(const DocumentInfo& info) {
  // The title is written even when empty; the other texts are left out then.
  std::string out = "<< /Title " + InfoText(info.title);
  if (!info.author.empty()) out += " /Author " + InfoText(info.author);
  if (!info.subject.empty()) out += " /Subject " + InfoText(info.subject);
  if (!info.keywords.empty()) out += " /Keywords " + InfoText(info.keywords);
  out += " /Producer (" + std::string(kProducer) + ") /CreationDate " + DateString(info.creationTime);
  // kRunEndKey is written as it stands, so it must bring its own leading slash.
  if (!info.runEnd.empty()) out += " " + std::string(kRunEndKey) + " " + InfoText(info.runEnd);
  out += " >>";
  return out;
}

std::string XmpPacket(const DocumentInfo& info) {
  std::string out =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "<dc:format>application/pdf</dc:format>\n";
  AppendAlternative(out, "dc:title", info.title);
  // An ordered list by XMP's rules, but the author field makes one entry of it, even if it names
  // several people.
  if (!info.author.empty())
    out += "<dc:creator><rdf:Seq><rdf:li>" + XmlText(info.author) + "</rdf:li></rdf:Seq></dc:creator>\n";
  if (!info.subject.empty()) AppendAlternative(out, "dc:description", info.subject);
  out += "</rdf:Description>\n<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
  AppendSimple(out, "xmp:CreateDate", XmpDate(info.creationTime));
  out += "</rdf:Description>\n<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
  AppendSimple(out, "pdf:Producer", kProducer);
  if (!info.keywords.empty()) AppendSimple(out, "pdf:Keywords", info.keywords);
  out +=
      "</rdf:Description>\n<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
      "<pdfaid:part>1</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n</rdf:Description>\n";
  // The schema goes in only along with the property it describes.
  if (!info.runEnd.empty()) {
    const size_t at = kRunEndSchema.find("%s");
    // The template must hold the placeholder exactly once: the 2 skips its two characters, and a
    // second one would stay in the output. The namespace here and in the description below must be
    // the same, or the schema would not cover the property.
    out.append(kRunEndSchema.substr(0, at)).append(kRunEndNamespace).append(kRunEndSchema.substr(at + 2));
    out += "<rdf:Description rdf:about=\"\" xmlns:ctps=\"" + std::string(kRunEndNamespace) + "\">\n";
    AppendSimple(out, "ctps:RunEnd", info.runEnd);
    out += "</rdf:Description>\n";
  }
  out += "</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return out;
}

}  // namespace nrw::render::pdf
