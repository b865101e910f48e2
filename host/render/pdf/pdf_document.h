// A PDF document as it is written: pages added one after the other, built
// on worker threads and written in order as each is ready (so the memory
// used does not grow with the pages), and at the end the fonts the pages
// used, the resources, the page tree, the document information with its
// XMP metadata, the sRGB output intent and the catalog, which close the
// file. The file conforms to PDF/A-1b.
#pragma once

#include <cstddef>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/render/pdf/pdf_metadata.h"
#include "host/render/pdf/pdf_navigation.h"

namespace nrw::typeset {
class Face;
}  // namespace nrw::typeset

namespace nrw::render::pdf {

class PdfFile;
class PdfFont;
class PagePipeline;
class PageDrawing;

// Why a write to the file failed, as the messages about the file say it.
inline constexpr std::string_view kWriteFailed =
    "erro de gravação (disco cheio, sem permissão ou pasta inexistente)";

// The pages under one node of the page tree, below the 8,191 elements PDF/A
// allows an array: the root's kids are the nodes, which reach 33 million
// pages.
inline constexpr size_t kPagesPerTreeNode = 4096;

// Every page's size, in points.
struct PageSize {
  double widthPt = 0, heightPt = 0;
};

class PdfDocument {
 public:
  // Writes the file's header to `out`, which must outlive the document.
  // The pages draw with `faces`, named /F0, /F1... by their index (the
  // font of a draw::Text); each face must outlive the document.
  // `renderThreads` build and compress the pages (1 builds them on the
  // thread that adds them); the file's bytes are the same for every number.
  // `shownPath` is the file's name in messages.
  PdfDocument(std::ostream& out, std::string shownPath, std::vector<const typeset::Face*> faces, PageSize size,
              int renderThreads);
  // Stops the workers; a document dropped before Finish is not a whole file.
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // True once a write to the file failed.
  bool Failed() const;

  // Queues the page, after those added before it. Throws Exception "Erro
  // ao gravar a página do arquivo PDF "PATH": REASON." when a page could
  // not be written, or the error of building one (with worker threads, the
  // page may be one added before this one).
  void AddPage(PageDrawing page);
  // The bytes of a page as the workers build them (its content, drawn and
  // compressed), on any thread, for AddBuiltPage: what a split run's slice
  // does with its own pages.
  std::string BuildPage(const PageDrawing& page);
  // Writes a page BuildPage built, after the pages added before it. Throws
  // as AddPage does.
  void AddBuiltPage(std::string content);
  // The pages added so far.
  size_t PageCount() const { return pagesAdded_; }

  // Writes the pages still in flight, then the fonts the pages used, the
  // resources, the page tree, `info` (as the information and as XMP
  // metadata), the bookmarks and page labels of `cards`, the output intent
  // and the catalog (which asks viewers to show the title), and ends the
  // file with its cross-reference table. Throws as AddPage does; write
  // errors at the end show in Failed().
  void Finish(const DocumentInfo& info, const CardMarks& cards = {});

 private:
  void WritePage(std::string& content);
  std::vector<PdfFont*> FontPointers() const;
  // The font of a fallback face (one the family's faces hand a character
  // they lack to), made the first time a page draws with it, and named in
  // the resources by its PostScript name, so that the file does not depend
  // on which page first used it.
  struct Fallback {
    std::string name;
    std::unique_ptr<PdfFont> font;
  };
  Fallback& FallbackOf(const typeset::Face& face);

  std::string shownPath_;
  std::vector<const typeset::Face*> faces_;
  PageSize size_;
  std::vector<std::unique_ptr<PdfFont>> fonts_;
  std::unique_ptr<PdfFile> file_;
  int catalogId_ = 0, pagesId_ = 0, infoId_ = 0, resourcesId_ = 0;
  std::vector<int> fontIds_;
  std::mutex fallbackMutex_;
  std::map<const typeset::Face*, Fallback> fallbacks_;
  std::vector<int> pageIds_;  // the pages written, in order
  std::vector<int> nodeIds_;  // the page tree's nodes under its root, each of kPagesPerTreeNode pages
  size_t pagesAdded_ = 0;
  // Last, so that its workers stop before what they build with goes.
  std::unique_ptr<PagePipeline> pipeline_;
};

}  // namespace nrw::render::pdf
