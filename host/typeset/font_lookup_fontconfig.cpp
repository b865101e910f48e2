#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <map>
#include <memory>
#include <mutex>

#include "host/sysutils/sysutils.h"
#include "host/typeset/font_lookup.h"

namespace nrw::typeset {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The file of the face fontconfig matches for (family, weight), or "" when
// its best match belongs to another family: fontconfig always answers with
// some font, and measuring with a stand-in would put every line off.
// `index` is the face's place in its file (a collection holds several).
std::string MatchFile(const std::string& family, int weight, int* matchedWeight, unsigned* index) {
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, weight);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return {};
  bool sameFamily = false;
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(match.get(), FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (SameText(reinterpret_cast<const char*>(name), family)) sameFamily = true;
  }
  FcChar8* file = nullptr;
  if (!sameFamily || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return {};
  if (FcPatternGetInteger(match.get(), FC_WEIGHT, 0, matchedWeight) != FcResultMatch) *matchedWeight = weight;
  int faceIndex = 0;
  // The upper bits of FC_INDEX name a variable font's instance, which this
  // program does not print with.
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &faceIndex) == FcResultMatch && faceIndex > 0)
    *index = static_cast<unsigned>(faceIndex) & 0xFFFFu;
  return reinterpret_cast<const char*>(file);
}

struct FontSetDeleter {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using FontSet = std::unique_ptr<FcFontSet, FontSetDeleter>;

// fontconfig's fallback list for the family: every installed font, in the
// order fontconfig would substitute them for it.
FontSet SortedFonts(const std::string& family) {
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  return FontSet(FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
}

// fontconfig's default configuration is built once and is not safe to
// build from two threads at the same time: every call here holds this.
std::mutex& FontconfigMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

hb_blob_t* OpenFontFile(const std::string& path) { return hb_blob_create_from_file_or_fail(path.c_str()); }

std::string MissingFontMessage(const std::string& family) {
  std::string message = "A fonte \"" + family + "\" não está instalada.";
  if (SameText(family, "DejaVu Sans")) message += " Instale o pacote fonts-dejavu-core.";
  return message;
}

FontFiles LookUpFontFiles(const std::string& family) {
  const std::lock_guard<std::mutex> lock(FontconfigMutex());
  if (FcInit() == FcFalse) throw Exception(MissingFontMessage(family));
  FontFiles files;
  int weight = 0;
  files.regular = MatchFile(family, FC_WEIGHT_REGULAR, &weight, &files.regularIndex);
  if (files.regular.empty()) throw Exception(MissingFontMessage(family));
  files.bold = MatchFile(family, FC_WEIGHT_BOLD, &weight, &files.boldIndex);
  // A family without a bold face matches its regular one again, or a
  // lighter face: bold then prints with the regular face.
  if (weight < FC_WEIGHT_DEMIBOLD) files.bold.clear();
  return files;
}

std::vector<FaceFile> LookUpFallbackFiles(const std::string& family, char32_t character) {
  static std::map<std::string, FontSet> sorted;
  const std::lock_guard<std::mutex> lock(FontconfigMutex());
  if (FcInit() == FcFalse) return {};
  auto known = sorted.find(family);
  if (known == sorted.end()) known = sorted.emplace(family, SortedFonts(family)).first;
  std::vector<FaceFile> trueType, others;
  FcFontSet* fonts = known->second.get();
  for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
    FcPattern* font = fonts->fonts[i];
    FcCharSet* characters = nullptr;
    FcChar8* file = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch ||
        FcCharSetHasChar(characters, character) == FcFalse ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
      continue;
    bool sameFamily = false;
    FcChar8* name = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n)
      if (SameText(reinterpret_cast<const char*>(name), family)) sameFamily = true;
    if (sameFamily) continue;
    int faceIndex = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &faceIndex);
    FcChar8* format = nullptr;
    const bool isTrueType = FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
                            SameText(reinterpret_cast<const char*>(format), "TrueType");
    // TrueType first: the fallback font shipped for Windows is one, and the
    // same text then draws alike on both.
    (isTrueType ? trueType : others)
        .push_back({reinterpret_cast<const char*>(file), static_cast<unsigned>(faceIndex) & 0xFFFFu});
  }
  trueType.insert(trueType.end(), others.begin(), others.end());
  return trueType;
}

}  // namespace nrw::typeset
