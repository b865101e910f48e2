// The font lookup on Windows, which has no fontconfig: the fonts shipped
// beside the program (share/ctps-report/fonts/), then the system's and the
// user's fonts folders; a family and its weights are told by the names and
// the OS/2 weight inside the files, as harfbuzz reads them.
#include <windows.h>

#include <hb-ot.h>
#include <hb.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "host/platform/platform.h"
#include "host/sysutils/sysutils.h"
#include "host/typeset/font_lookup.h"

namespace nrw::typeset {

namespace {

namespace fs = std::filesystem;

struct FaceEntry {
  std::string file;  // UTF-8, as harfbuzz opens it
  std::vector<std::string> families;
  int weight = 400;
  bool italic = false;
};

// The family names of a face in every language it gives them in: the
// typographic family (name 16) and the older one (name 1), which for a
// family of more than four faces names a subfamily.
std::vector<std::string> FamilyNames(hb_face_t* face) {
  std::vector<std::string> names;
  unsigned count = 0;
  const hb_ot_name_entry_t* entries = hb_ot_name_list_names(face, &count);
  for (unsigned i = 0; i < count; ++i) {
    if (entries[i].name_id != HB_OT_NAME_ID_FONT_FAMILY && entries[i].name_id != HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY)
      continue;
    char name[256] = {};
    unsigned size = sizeof name;
    if (hb_ot_name_get_utf8(face, entries[i].name_id, entries[i].language, &size, name) > 0)
      names.emplace_back(name);
  }
  return names;
}

// The first face of the file, or nothing when harfbuzz reads no font in it.
bool ReadFace(const fs::path& path, FaceEntry& entry) {
  entry.file = platform::Utf8String(path);
  hb_blob_t* blob = OpenFontFile(entry.file);
  if (blob == nullptr) return false;
  hb_face_t* face = hb_face_create(blob, 0);
  const bool read = hb_face_get_glyph_count(face) > 0;
  if (read) {
    entry.families = FamilyNames(face);
    hb_font_t* font = hb_font_create(face);
    entry.weight = static_cast<int>(hb_style_get_value(font, HB_STYLE_TAG_WEIGHT));
    entry.italic = hb_style_get_value(font, HB_STYLE_TAG_ITALIC) > 0;
    hb_font_destroy(font);
  }
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return read;
}

bool IsFontFile(const fs::path& path) {
  const std::string extension = LowerCase(platform::Utf8String(path.extension()));
  return extension == ".ttf" || extension == ".otf" || extension == ".ttc";
}

void ScanFolder(const fs::path& folder, std::vector<FaceEntry>& faces) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!IsFontFile(it->path()) || !it->is_regular_file(error)) continue;
    FaceEntry entry;
    if (ReadFace(it->path(), entry)) faces.push_back(std::move(entry));
  }
}

// The folder of the module holding this code (the host's DLL, or a program
// linked with it), whose share/ctps-report/fonts the release fills.
fs::path ShippedFontsFolder() {
  HMODULE module = nullptr;
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ShippedFontsFolder), &module))
    return {};
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return fs::path(path).parent_path().parent_path() / L"share" / L"ctps-report" / L"fonts";
}

std::vector<fs::path> SystemFontsFolders() {
  std::vector<fs::path> folders;
  wchar_t windows[MAX_PATH] = {};
  const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (length > 0 && length < MAX_PATH) folders.push_back(fs::path(windows) / L"Fonts");
  // Fonts a user installed for themselves alone.
  if (const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != L'\0')
    folders.push_back(fs::path(local) / L"Microsoft" / L"Windows" / L"Fonts");
  return folders;
}

bool OfFamily(const FaceEntry& face, const std::string& family) {
  for (const std::string& name : face.families)
    if (SameText(name, family)) return true;
  return false;
}

// The upright face of the family nearest `weight` (an italic one only
// when the family has no other), or nullptr.
const FaceEntry* Nearest(const std::vector<FaceEntry>& faces, const std::string& family, int weight) {
  const FaceEntry* best = nullptr;
  int bestScore = std::numeric_limits<int>::max();
  for (const FaceEntry& face : faces) {
    if (!OfFamily(face, family)) continue;
    const int score = (face.italic ? 10000 : 0) + std::abs(face.weight - weight);
    if (score < bestScore) {
      best = &face;
      bestScore = score;
    }
  }
  return best;
}

constexpr int kRegular = 400;
constexpr int kSemiBold = 600;
constexpr int kBold = 700;

// The shipped fonts are read at the first lookup, the system's only when a
// family is not among them.
class Catalogue {
 public:
  FontFiles Find(const std::string& family) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!shippedRead_) {
      ScanFolder(ShippedFontsFolder(), faces_);
      shippedRead_ = true;
    }
    if (Nearest(faces_, family, kRegular) == nullptr && !systemRead_) {
      for (const fs::path& folder : SystemFontsFolders()) ScanFolder(folder, faces_);
      systemRead_ = true;
    }
    const FaceEntry* regular = Nearest(faces_, family, kRegular);
    if (regular == nullptr) throw Exception(MissingFontMessage(family));
    FontFiles files{regular->file, {}};
    // A family without a bold face prints bold with its regular one.
    if (const FaceEntry* bold = Nearest(faces_, family, kBold); bold->weight >= kSemiBold) files.bold = bold->file;
    return files;
  }

  // The shipped faces of other families that draw `character`: Windows has
  // no fallback list of its own, so the program brings its fallback font,
  // and what it draws is the same as on Linux.
  std::vector<FaceFile> Fallbacks(const std::string& family, char32_t character) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!fallbacksRead_) {
      std::vector<FaceEntry> shipped;
      ScanFolder(ShippedFontsFolder(), shipped);
      for (const FaceEntry& entry : shipped) {
        hb_blob_t* blob = OpenFontFile(entry.file);
        if (blob == nullptr) continue;
        hb_face_t* face = hb_face_create(blob, 0);
        Coverage coverage{entry, hb_set_create()};
        hb_face_collect_unicodes(face, coverage.characters);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        fallbacks_.push_back(coverage);
      }
      fallbacksRead_ = true;
    }
    std::vector<FaceFile> found;
    for (const Coverage& coverage : fallbacks_)
      if (!OfFamily(coverage.entry, family) && hb_set_has(coverage.characters, character))
        found.push_back({coverage.entry.file, 0});
    return found;
  }

 private:
  struct Coverage {
    FaceEntry entry;
    hb_set_t* characters;  // kept for the life of the process
  };
  std::mutex mutex_;
  std::vector<FaceEntry> faces_;
  std::vector<Coverage> fallbacks_;
  bool shippedRead_ = false;
  bool systemRead_ = false;
  bool fallbacksRead_ = false;
};

Catalogue& TheCatalogue() {
  static Catalogue catalogue;
  return catalogue;
}

// A mapped font file, unmapped when harfbuzz lets its blob go.
struct MappedFont {
  HANDLE mapping;
  const void* view;
};

void UnmapFont(void* data) {
  auto* font = static_cast<MappedFont*>(data);
  ::UnmapViewOfFile(font->view);
  ::CloseHandle(font->mapping);
  delete font;
}

}  // namespace

hb_blob_t* OpenFontFile(const std::string& path) {
  const HANDLE file = ::CreateFileW(platform::Utf8Path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  HANDLE mapping = nullptr;
  // An empty file cannot be mapped, and has no font anyway.
  if (::GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= std::numeric_limits<unsigned>::max())
    mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  // The mapping keeps the file open.
  ::CloseHandle(file);
  if (mapping == nullptr) return nullptr;
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (view == nullptr) {
    ::CloseHandle(mapping);
    return nullptr;
  }
  // harfbuzz calls UnmapFont when the blob goes, or at once when it makes none.
  return hb_blob_create_or_fail(static_cast<const char*>(view), static_cast<unsigned>(size.QuadPart),
                                HB_MEMORY_MODE_READONLY, new MappedFont{mapping, view}, UnmapFont);
}

std::string MissingFontMessage(const std::string& family) {
  std::string message = "A fonte \"" + family + "\" não está instalada.";
  if (SameText(family, "DejaVu Sans"))
    message += " Ela acompanha o programa, em share\\ctps-report\\fonts: reinstale-o a partir do pacote completo.";
  return message;
}

FontFiles LookUpFontFiles(const std::string& family) { return TheCatalogue().Find(family); }

std::vector<FaceFile> LookUpFallbackFiles(const std::string& family, char32_t character) {
  return TheCatalogue().Fallbacks(family, character);
}

}  // namespace nrw::typeset
