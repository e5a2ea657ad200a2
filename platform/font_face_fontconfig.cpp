// The game's face on Linux: fontconfig finds the font file, FreeType (in
// text.cpp) opens it.
#include <fontconfig/fontconfig.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/errors.h"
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

// Any sans-serif face with Japanese glyphs, a proportional one if there is one.
std::optional<TFaceSource> FindJapaneseSans() {
  const PatternPtr pattern = QueryPattern("sans-serif", true);
  if (!pattern) return std::nullopt;
  FcResult result = FcResultNoMatch;
  const std::unique_ptr<FcFontSet, FontSet> fonts(
      FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
  if (!fonts) return std::nullopt;
  for (const bool proportionalOnly : {true, false}) {
    for (int i = 0; i < fonts->nfont; ++i) {
      const FcPattern* font = fonts->fonts[i];
      FcChar8* family = nullptr;
      if (!SuitsJapanese(font, proportionalOnly)) continue;
      if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) continue;
      if (auto file = FaceFileOf(font, reinterpret_cast<const char*>(family))) return file;
    }
  }
  return std::nullopt;
}

}  // namespace

TFaceSource FindGameFace() {
  if (!FcInit()) throw Exception("Cannot start fontconfig to find the game's Japanese font.");
  for (const char* family : kWantedFamilies) {
    if (auto file = FindFamily(family)) return *file;
  }
  if (auto file = FindJapaneseSans()) return *file;
  throw Exception(
      "No Japanese font found for the game's texts. "
      "Install the package fonts-ipafont-gothic (apt-get install fonts-ipafont-gothic).");
}

std::string FaceOpenError(const TFaceSource& source) {
  return "Cannot open the font file " + source.path + "; reinstall the package fonts-ipafont-gothic.";
}
