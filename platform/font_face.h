// Finding the faces the game could draw with, one file per system:
// fontconfig on Linux (font_face_fontconfig.cpp), Windows' own font mapping
// on Windows (font_face_win32.cpp), the page's own file in the browser
// (font_face_web.cpp). All hand FreeType the same kind of face, a reader of
// its bytes, so text is measured and drawn by the same code everywhere;
// which candidate wins and what is said about it is text.cpp's.
// Only text.cpp calls these, when the first text is measured or drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Families tried in order; the first installed one is the game's face. The
// Windows face comes first under both its names, then its Debian stand-in.
// When none is installed, any proportional sans-serif face with Japanese
// glyphs serves, and failing that any face with Japanese glyphs.
inline constexpr const char* kWantedFamilies[] = {"MS PGothic", "ＭＳ Ｐゴシック", "IPAPGothic"};

// A face's bytes where they lie, read piece by piece as FreeType asks for
// them, so the face is never held in memory whole. Read on the GUI thread
// only, for as long as the face is open.
class TFaceBytes {
 public:
  virtual ~TFaceBytes() = default;
  // The size when the face was found; FreeType reads nothing past it.
  virtual std::uint64_t Size() const = 0;
  // Copies up to `count` bytes from `offset` into `data` and says how many:
  // fewer where the bytes end (a file cut short meanwhile), none where the
  // system fails to read. Never raises.
  virtual std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t count) = 0;
};

// Where a face's data lies: a font file, or a reader of the bytes that the
// system hands over itself (then `path` only names the face).
struct TFaceSource {
  std::string family;
  std::string path;
  std::unique_ptr<TFaceBytes> bytes;
  int index = 0;         // the face within a font collection
  bool gameFace = true;  // one with Japanese glyphs, as the texts need
};

// The faces of the wanted families that are installed, in their order.
// text.cpp asks for these first and stops at the first one that opens.
std::vector<TFaceSource> WantedFaces();

// Every other face the game could draw with, asked for only when no wanted
// face opened, the best first: faces with Japanese glyphs (proportional ones
// first), then, where the system can tell, any other scalable face
// (gameFace false), which draws the Latin captions and shows its
// missing-glyph shape for the Japanese ones. Empty when the system's lookup
// cannot start or knows no face.
std::vector<TFaceSource> OtherFaces();

// What to install for the game's face, said with the start-up line when the
// face drawn with is not it.
extern const char* const kGameFaceAdvice;
