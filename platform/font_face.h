// Finding the faces the game could draw with, one file per system:
// fontconfig on Linux (font_face_fontconfig.cpp), Windows' own font mapping
// on Windows (font_face_win32.cpp), the page's own file in the browser
// (font_face_web.cpp). All hand FreeType the same kind of face, held in
// memory, so text is measured and drawn by the same code everywhere; which
// candidate wins and what is said about it is text.cpp's.
// Only text.cpp calls these, when the first text is measured or drawn.
#pragma once

#include <string>
#include <vector>

// Families tried in order; the first installed one is the game's face. The
// Windows face comes first under both its names, then its Debian stand-in.
// When none is installed, any proportional sans-serif face with Japanese
// glyphs serves, and failing that any face with Japanese glyphs.
inline constexpr const char* kWantedFamilies[] = {"MS PGothic", "ＭＳ Ｐゴシック", "IPAPGothic"};

// Where a face's data lies: a font file, or the bytes themselves when the
// system hands them over (then `path` only names the face).
struct TFaceSource {
  std::string family;
  std::string path;
  std::vector<unsigned char> data;
  int index = 0;         // the face within a font collection
  bool gameFace = true;  // one with Japanese glyphs, as the texts need
};

// Every face the game could draw with, the best first: the wanted families,
// then faces with Japanese glyphs (proportional ones first), then, where the
// system can tell, any other scalable face (gameFace false), which draws the
// Latin captions and shows its missing-glyph shape for the Japanese ones.
// Empty when the system's lookup cannot start or knows no face.
std::vector<TFaceSource> CandidateFaces();

// The whole face file, read once: FreeType then never goes back to the
// disk, so a face file changed, cut short or removed while the game runs
// cannot reach it. Empty when the file cannot be read or is no regular file.
std::vector<unsigned char> ReadFaceFile(const std::string& path);

// What to install for the game's face, said with the start-up line when the
// face drawn with is not it.
extern const char* const kGameFaceAdvice;
