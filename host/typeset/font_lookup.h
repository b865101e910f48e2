// Where the files of a font family are: the platform's own font lookup
// (fontconfig here), kept apart so that a platform without it brings its
// own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The message for a family that is not installed.
std::string MissingFontMessage(const std::string& family);

}  // namespace nrw::typeset
