/*
 * Turns page drawings into compressed content streams, writes them as PDF objects, and closes the
 * document with everything those pages refer to. A page goes from AddPage through the pipeline to
 * BuildPage, perhaps on a worker, and then to WritePage on the calling thread, which does all the
 * writing, so file_ needs no lock. AddBuiltPage joins at that last step. Finish must come after
 * the last page, since the fonts and the page tree depend on the whole set.
 */
#include "host/render/pdf/pdf_document.h"

#include <algorithm>

#include "host/render/pdf/page_pipeline.h"
#include "host/render/pdf/pdf_deflate.h"
#include "host/render/pdf/pdf_file.h"
#include "host/render/pdf/pdf_fonts.h"
#include "host/render/pdf/pdf_numbers.h"
#include "host/render/pdf/pdf_objects.h"
#include "host/render/pdf/pdf_page.h"
#include "host/render/pdf/srgb_profile.h"
#include "host/sysutils/sysutils.h"
#include "host/typeset/font_family.h"
#include "host/typeset/shaping.h"

namespace nrw::render::pdf {

namespace {

// " ID 0 R", a reference to object `id`, appended to `out`.
void AppendReference(std::string& out, int id) {
  out.push_back(' ');
  AppendInteger(out, id);
  out += " 0 R";
}

}  // namespace

PdfDocument::PdfDocument(std::ostream& out, std::string shownPath, std::vector<const typeset::Face*> faces,
                         PageSize size, int renderThreads)
    : shownPath_(std::move(shownPath)), faces_(std::move(faces)), size_(size) {
  for (const typeset::Face* face : faces_)
    fonts_.push_back(std::make_unique<PdfFont>(*face));
  file_ = std::make_unique<PdfFile>(out);
  // The objects the end writes are numbered first, so the pages can name
  // their parent as they go.
  catalogId_ = file_->NewObject();
  pagesId_ = file_->NewObject();
  infoId_ = file_->NewObject();
  resourcesId_ = file_->NewObject();
  // A font keeps its number even if no page uses it. With two fonts, the catalog is object 1, the
  // tree's root 2 and the fonts 5 and 6.
  for (size_t i = 0; i < fonts_.size(); ++i) fontIds_.push_back(file_->NewObject());

  pipeline_ = std::make_unique<PagePipeline>(
      renderThreads, [this](const PageDrawing& drawing) { return BuildPage(drawing); },
      [this](std::string& content) { WritePage(content); });
}

std::vector<PdfFont*> PdfDocument::FontPointers() const {
  std::vector<PdfFont*> fonts;
  for (const auto& font : fonts_) fonts.push_back(font.get());
  return fonts;
}

std::string PdfDocument::BuildPage(const PageDrawing& drawing) {
  // The engine measured these texts through the same cache (the shared one,
  // or a slice's thread's own), so most runs are found there already shaped.
  typeset::ShapeCache& cache = typeset::ShapeCache::ForThisThread();
  const ShapeText shape = [this, &cache](int font, std::string_view text, typeset::TextDirection direction) {
    return cache.Shape(*faces_[static_cast<size_t>(font)], text, direction);
  };
  const FallbackFontOf fallback = [this](const typeset::Face& face) {
    Fallback& made = FallbackOf(face);
    return FallbackFont{made.font.get(), made.name};
  };
  return Deflate(BuildContent(drawing, FontPointers(), shape, fallback));
}

void PdfDocument::AddBuiltPage(std::string content) {
  // After the pages in flight, in order.
  pipeline_->Finish();
  // Counted only once the pages in flight are written, so an error of an earlier page leaves this
  // one out of PageCount; AddPage counts before it submits.
  ++pagesAdded_;
  WritePage(content);
}

PdfDocument::~PdfDocument() = default;

// Finds or makes the font of `face`. Pages built on several threads may ask for the same face at
// once, so the lock covers both search and creation. The reference stays valid after the lock,
// because a std::map never moves its entries.
PdfDocument::Fallback& PdfDocument::FallbackOf(const typeset::Face& face) {
  const std::lock_guard<std::mutex> lock(fallbackMutex_);
  // A face seen for the first time gets an empty entry here: its null font sends it on to be made,
  // and its empty name cannot match in the search below.
  Fallback& fallback = fallbacks_[&face];
  if (fallback.font) return fallback;
  std::string name = "FB";
  // Keeps only characters a PDF name holds unescaped: "Some Font-Bold" becomes "FBSomeFont-Bold".
  for (const char c : face.PostScriptName())
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') name.push_back(c);
  // Two faces of one PostScript name (two versions of a font) stay apart.
  for (const auto& [other, made] : fallbacks_)
    if (made.name == name) name += "-" + std::to_string(face.Id());
  fallback.name = name;
  fallback.font = std::make_unique<PdfFont>(face);
  return fallback;
}

bool PdfDocument::Failed() const { return file_->Failed(); }

void PdfDocument::AddPage(PageDrawing page) {
  ++pagesAdded_;
  pipeline_->Submit(std::move(page));
}

// Writes a page as two objects, the content stream and the page that names it. Calls come in page
// order, so pageIds_ is indexed by page, as Finish needs to share the pages out among the nodes.
// The 1st and the 4,097th page each open a new node.
void PdfDocument::WritePage(std::string& content) {
  // The page's node is known now, as its /Parent must be.
  if (pageIds_.size() % kPagesPerTreeNode == 0) nodeIds_.push_back(file_->NewObject());
  const int contents = file_->NewObject();
  file_->WriteStream(contents, "", content);
  const int page = file_->NewObject();
  std::string body = "<< /Type /Page /Parent";
  AppendReference(body, nodeIds_.back());
  body += " /Contents";
  AppendReference(body, contents);
  body += " >>";
  file_->WriteObject(page, body);
  pageIds_.push_back(page);
  // Tested after each page, so a full disk ends the run here and not after every page is drawn.
  if (file_->Failed())
    throw Exception("Erro ao gravar a página do arquivo PDF \"" + shownPath_ + "\": " + std::string(kWriteFailed) +
                    ".");
}

void PdfDocument::Finish(const DocumentInfo& info, const CardMarks& cards) {
  // Which fonts were used is known only once the last page is built. fallbacks_ is also read below
  // without its lock, so no BuildPage may still be running on another thread.
  pipeline_->Finish();

  std::string resources = "<< /Font <<";
  for (size_t i = 0; i < fonts_.size(); ++i) {
    if (!fonts_[i]->Used()) continue;
    fonts_[i]->Write(*file_, fontIds_[i]);
    resources += " /F";
    AppendInteger(resources, static_cast<int64_t>(i));
    AppendReference(resources, fontIds_[i]);
  }
  // fallbacks_ is ordered by address, which can change from run to run. Sorted by name, the fonts
  // get their object numbers in an order that does not depend on it. The keys are views of the
  // names in fallbacks_.
  std::map<std::string_view, const PdfFont*> fallbacks;
  for (const auto& [face, fallback] : fallbacks_)
    if (fallback.font->Used()) fallbacks.emplace(fallback.name, fallback.font.get());
  for (const auto& [name, font] : fallbacks) {
    const int id = file_->NewObject();
    font->Write(*file_, id);
    resources += " /";
    resources += name;
    AppendReference(resources, id);
  }
  resources += " >> /ProcSet [/PDF /Text] >>";
  file_->WriteObject(resourcesId_, resources);

  // The root holds the page size and the resources, which the pages
  // inherit through the nodes.
  std::string pages = "<< /Type /Pages /Count ";
  AppendInteger(pages, static_cast<int64_t>(pageIds_.size()));
  pages += " /MediaBox [0 0 ";
  AppendNumber(pages, size_.widthPt);
  pages.push_back(' ');
  AppendNumber(pages, size_.heightPt);
  pages += "] /Resources";
  AppendReference(pages, resourcesId_);
  pages += " /Kids [";
  for (const int id : nodeIds_) {
    AppendInteger(pages, id);
    pages += " 0 R ";
  }
  pages += "] >>";
  file_->WriteObject(pagesId_, pages);
  // With 5,000 pages, node 0 takes indexes 0 to 4,095 and node 1, cut short by min, the other 904.
  for (size_t node = 0; node < nodeIds_.size(); ++node) {
    const size_t first = node * kPagesPerTreeNode, end = std::min(pageIds_.size(), first + kPagesPerTreeNode);
    std::string kids = "<< /Type /Pages /Parent";
    AppendReference(kids, pagesId_);
    kids += " /Count ";
    AppendInteger(kids, static_cast<int64_t>(end - first));
    kids += " /Kids [";
    for (size_t i = first; i < end; ++i) {
      AppendInteger(kids, pageIds_[i]);
      kids += " 0 R ";
    }
    kids += "] >>";
    file_->WriteObject(nodeIds_[node], kids);
  }

  file_->WriteObject(infoId_, InformationDictionary(info));
  const int metadata = file_->NewObject();
  // Left uncompressed, as PDF/A-1 requires of metadata.
  file_->WritePlainStream(metadata, "/Type /Metadata /Subtype /XML", XmpPacket(info));
  // The pages paint in device grey, which PDF/A reads against the output
  // intent's profile.
  const int profile = file_->NewObject();
  file_->WriteStream(profile, "/N 3", Deflate(SrgbProfile()));

  // Object numbers start at 1, so a 0 from either call means the catalog has nothing to name.
  const int outline = WriteOutline(*file_, cards, pageIds_);
  const int labels = WritePageLabels(*file_, cards);

  std::string catalog = "<< /Type /Catalog /Pages";
  AppendReference(catalog, pagesId_);
  if (outline != 0) {
    catalog += " /Outlines";
    AppendReference(catalog, outline);
    catalog += " /PageMode /UseOutlines";
  }
  if (labels != 0) {
    catalog += " /PageLabels";
    AppendReference(catalog, labels);
  }
  // A language tag is letters, digits and hyphens: a literal string as it is.
  if (!info.language.empty()) catalog += " /Lang (" + info.language + ")";
  catalog += " /ViewerPreferences << /DisplayDocTitle true >>";
  catalog += " /Metadata";
  AppendReference(catalog, metadata);
  catalog +=
      " /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1)"
      " /Info (sRGB IEC61966-2.1) /DestOutputProfile";
  AppendReference(catalog, profile);
  catalog += " >>] >>";
  file_->WriteObject(catalogId_, catalog);
  file_->Finish(catalogId_, infoId_);
}

}  // namespace nrw::render::pdf
