// Where the files of a font family are: the platform's own font lookup
// (fontconfig here), kept apart so that a platform without it brings its
// own.
#pragma once

#include <string>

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

// The message for a family that is not installed.
std::string MissingFontMessage(const std::string& family);

}  // namespace nrw::typeset
