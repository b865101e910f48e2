// Where the files of a font family are: the platform's own font lookup
// (fontconfig here), kept apart so that a platform without it brings its
// own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct hb_blob_t;

namespace nrw::typeset {

struct FontFiles {
  std::string regular;
  std::string bold;  // empty when the family has no bold face
  // Which face of the file, for a collection (.ttc) holding several.
  unsigned regularIndex = 0;
  unsigned boldIndex = 0;
};

// Throws Exception "A fonte "FAMILY" não está instalada." (with what to
// install, for the default family) when no face of the family is found.
FontFiles LookUpFontFiles(const std::string& family);

// The fallback font taken first for what the usual families lack (CJK):
// TrueType, shipped with the program where there is no fontconfig.
inline constexpr std::string_view kFallbackFamily = "Droid Sans Fallback";

// One face of a font file.
struct FaceFile {
  std::string path;
  unsigned index = 0;
};

// The installed faces that draw `character`, best first, for text set in
// `family` (which lacks it): the platform's fallback list, TrueType faces
// before others. Empty when no installed font has the character.
std::vector<FaceFile> LookUpFallbackFiles(const std::string& family, char32_t character);

// The bytes of a font file for harfbuzz, mapped rather than copied; nullptr
// when the file cannot be opened. `path` is in UTF-8, as the lookups give
// it: on Windows harfbuzz's own hb_blob_create_from_file converts the name
// by the C library's multibyte code page (mbstowcs), not from UTF-8, and a
// font in a folder such as "C:\Users\João" would not open.
hb_blob_t* OpenFontFile(const std::string& path);

// The message for a family that is not installed.
std::string MissingFontMessage(const std::string& family);

}  // namespace nrw::typeset
