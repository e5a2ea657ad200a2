// Finding the game's face, one file per system: fontconfig on Linux
// (font_face_fontconfig.cpp), Windows' own font mapping on Windows
// (font_face_win32.cpp), the page's own file in the browser
// (font_face_web.cpp). All hand FreeType the same kind of face, so text
// is measured and drawn by the same code everywhere. Only text.cpp calls
// these, when the first text is measured or drawn.
#pragma once

#include <string>
#include <vector>

// Families tried in order; the first installed one is the game's face. The
// Windows face comes first under both its names, then its Debian stand-in.
// When none is installed, any proportional sans-serif face with Japanese
// glyphs serves, and failing that any face with Japanese glyphs.
inline constexpr const char* kWantedFamilies[] = {"MS PGothic", "ＭＳ Ｐゴシック", "IPAPGothic"};

// Where the face's data lies: a font file, or the bytes themselves when the
// system hands them over (then `path` only names the face for messages).
struct TFaceSource {
  std::string family;
  std::string path;
  std::vector<unsigned char> data;
  int index = 0;  // the face within a font collection
};

// The game's face. Throws Exception, naming what to install, when the system
// has no face with Japanese glyphs.
TFaceSource FindGameFace();

// The message for a face that FreeType could not open.
std::string FaceOpenError(const TFaceSource& source);
