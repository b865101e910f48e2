// A font file read by its name in UTF-8, in a folder named beyond the ANSI
// code page of Windows and with Portuguese letters: where the program is
// installed (the shipped fonts lie beside it) or where fontconfig finds a
// user's fonts.
#include <hb.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/platform/platform.h"
#include "host/typeset/font_family.h"
#include "host/typeset/font_lookup.h"
#include "support/exception_message.h"

namespace {

namespace fs = std::filesystem;
using nrw::platform::Utf8String;
using nrw::typeset::Face;

TEST(FontFile, AFaceReadsAsWellFromAFolderNamedBeyondTheCodePage) {
  const nrw::typeset::FontFiles files = nrw::typeset::LookUpFontFiles("DejaVu Sans");
  ASSERT_EQ(files.regularIndex, 0u);
  const fs::path folder = fs::temp_directory_path() / fs::path(u8"ctps-fonte João Ω 日本");
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path copy = folder / fs::path(u8"fonte ção.ttf");
  fs::copy_file(nrw::platform::Utf8Path(files.regular), copy);

  const Face original(files.regular);
  {
    const Face copied(Utf8String(copy));
    EXPECT_EQ(copied.PostScriptName(), original.PostScriptName());
    EXPECT_EQ(hb_face_get_glyph_count(copied.HbFace()), hb_face_get_glyph_count(original.HbFace()));
    EXPECT_EQ(copied.UnitsPerEm(), original.UnitsPerEm());
  }
  const std::string missing = Utf8String(folder / fs::path(u8"não existe.ttf"));
  EXPECT_EXCEPTION_MESSAGE(Face{missing}, "Não foi possível ler a fonte \"" + missing + "\".");
  fs::remove_all(folder);
}

}  // namespace
