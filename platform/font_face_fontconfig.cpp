// The faces on Linux: fontconfig finds the font files, which FreeType (in
// text.cpp) reads through the game's file reader as it needs them.
#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/font_face.h"

namespace {

struct FacePattern {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSet {
  void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
using PatternPtr = std::unique_ptr<FcPattern, FacePattern>;

const FcChar8* FcText(const char* text) { return reinterpret_cast<const FcChar8*>(text); }

bool HasFamily(const FcPattern* font, const char* family) {
  FcChar8* name = nullptr;
  for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    if (FcStrCmpIgnoreCase(name, FcText(family)) == 0) return true;
  }
  return false;
}

std::optional<TFaceSource> FaceFileOf(const FcPattern* font, std::string family) {
  FcChar8* path = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) return std::nullopt;
  int index = 0;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  TFaceSource source;
  source.family = std::move(family);
  source.path = reinterpret_cast<const char*>(path);
  source.index = index;
  return source;
}

PatternPtr QueryPattern(const char* family, bool japanese) {
  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return pattern;
  FcPatternAddString(pattern.get(), FC_FAMILY, FcText(family));
  if (japanese) FcPatternAddString(pattern.get(), FC_LANG, FcText("ja"));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

// fontconfig always answers with its nearest face; only a face that really
// carries the family asked for counts (asking for "MS PGothic" must not end
// in the monospaced IPAGothic).
std::optional<TFaceSource> FindFamily(const char* family) {
  const PatternPtr pattern = QueryPattern(family, false);
  if (!pattern) return std::nullopt;
  FcResult result = FcResultNoMatch;
  const PatternPtr font(FcFontMatch(nullptr, pattern.get(), &result));
  if (!font || !HasFamily(font.get(), family)) return std::nullopt;
  return FaceFileOf(font.get(), family);
}

bool SuitsJapanese(const FcPattern* font, bool proportionalOnly) {
  FcLangSet* languages = nullptr;
  if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch) return false;
  if (FcLangSetHasLang(languages, FcText("ja")) != FcLangEqual) return false;
  int spacing = FC_PROPORTIONAL;
  FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
  return !proportionalOnly || spacing == FC_PROPORTIONAL;
}

bool IsScalable(const FcPattern* font) {
  FcBool scalable = FcFalse;
  return FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable == FcTrue;
}

// Appends the faces of `fonts` that pass `suits`, in fontconfig's order.
template <class Suits>
void AppendFaces(const FcFontSet& fonts, Suits suits, bool gameFace, std::vector<TFaceSource>& faces) {
  for (int i = 0; i < fonts.nfont; ++i) {
    const FcPattern* font = fonts.fonts[i];
    FcChar8* family = nullptr;
    if (!suits(font)) continue;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) continue;
    if (auto file = FaceFileOf(font, reinterpret_cast<const char*>(family))) {
      file->gameFace = gameFace;
      faces.push_back(std::move(*file));
    }
  }
}

// After the wanted families: any face with Japanese glyphs, proportional
// ones first (each serves the game), then any scalable face at all, in
// fontconfig's order for a Japanese sans-serif.
void AppendOtherFaces(std::vector<TFaceSource>& faces) {
  const PatternPtr pattern = QueryPattern("sans-serif", true);
  if (!pattern) return;
  FcResult result = FcResultNoMatch;
  const std::unique_ptr<FcFontSet, FontSet> fonts(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (!fonts) return;
  AppendFaces(
      *fonts, [](const FcPattern* font) { return SuitsJapanese(font, true); }, true, faces);
  AppendFaces(
      *fonts, [](const FcPattern* font) { return SuitsJapanese(font, false); }, true, faces);
  AppendFaces(*fonts, IsScalable, false, faces);
}

}  // namespace

const char* const kGameFaceAdvice = "The package fonts-ipafont-gothic gives the game's face.";

std::vector<TFaceSource> WantedFaces() {
  std::vector<TFaceSource> faces;
  if (!FcInit()) return faces;
  for (const char* family : kWantedFamilies) {
    if (auto file = FindFamily(family)) faces.push_back(std::move(*file));
  }
  return faces;
}

// Sorting every installed face takes time and memory, so it is done only
// when the game's own face is missing.
std::vector<TFaceSource> OtherFaces() {
  std::vector<TFaceSource> faces;
  if (FcInit()) AppendOtherFaces(faces);
  return faces;
}
