// Text on the canvas: the font-size rule, the face, the cell box of
// TextExtent and TextOut, clipping, bad UTF-8 and the glyph cache. Glyph
// shapes are never compared with fixed pictures; a text is checked by its
// box, its colours and against other renderings of the same face.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "harness/scratch_folder.h"
#include "platform/graphics.h"
#include "platform/text.h"

namespace {

constexpr TColor kUntouched = 0x5A3C1E;  // what the bitmap holds before a text
constexpr TColor kBrush = 0x102030;
constexpr TColor kInk = 0x40E0F0;

// Every text the game draws, at the size it draws it.
struct GameText {
  int size;
  std::string_view text;
};
const GameText kGameTexts[] = {
    {50, "Kelvaro"},
    {30, "Ready?"},
    {30, "Complete!!"},
    {50, "All Clear!!"},
    {30, "Bomb!!"},
    {15, "Playしてくれてありがとう！"},
    {15, "これからもQuillmoorをよろしく"},
    {15, "ご意見、ご感想は↓"},
    {10, "Stage1"},
    {10, "Stage11"},
};

void FillBitmap(TBitmap& bitmap, TColor color) {
  for (int y = 0; y < bitmap.Height(); ++y) std::fill_n(bitmap.Scanline(y), bitmap.Width(), color);
}

void UseColours(TCanvas& canvas, int size, TColor brush = kBrush, TColor ink = kInk) {
  canvas.Font.Size = size;
  canvas.Font.Color = ink;
  canvas.Brush.Color = brush;
}

TSize Extent(int size, std::string_view text) {
  TBitmap bitmap(1, 1);
  UseColours(bitmap.Canvas(), size);
  return bitmap.Canvas().TextExtent(text);
}

std::vector<TColor> PixelsOf(const TBitmap& bitmap) {
  std::vector<TColor> pixels;
  for (int y = 0; y < bitmap.Height(); ++y)
    pixels.insert(pixels.end(), bitmap.Scanline(y), bitmap.Scanline(y) + bitmap.Width());
  return pixels;
}

// A text drawn at (0, 0) on a bitmap exactly as large as its cell box.
struct TextPicture {
  TSize extent;
  std::vector<TColor> pixels;
  friend bool operator==(const TextPicture&, const TextPicture&) = default;
};

TextPicture Render(int size, std::string_view text) {
  const TSize extent = Extent(size, text);
  TextPicture picture{extent, {}};
  if (extent.cx == 0 || extent.cy == 0) return picture;
  TBitmap bitmap(extent.cx, extent.cy);
  FillBitmap(bitmap, kUntouched);
  UseColours(bitmap.Canvas(), size);
  bitmap.Canvas().TextOut(0, 0, text);
  for (int y = 0; y < extent.cy; ++y) {
    picture.pixels.insert(picture.pixels.end(), bitmap.Scanline(y), bitmap.Scanline(y) + extent.cx);
  }
  return picture;
}

// Each channel lies between the brush's and the ink's.
bool IsBlendOf(TColor pixel, TColor brush, TColor ink) {
  for (int shift = 0; shift < 24; shift += 8) {
    const TColor p = (pixel >> shift) & 0xFF, b = (brush >> shift) & 0xFF, i = (ink >> shift) & 0xFF;
    if (p < std::min(b, i) || p > std::max(b, i)) return false;
  }
  return (pixel >> 24) == 0;
}

bool Inside(const TRect& box, int x, int y) { return x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom; }

TRect Intersect(const TRect& a, const TRect& b) {
  const TRect cut{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
  return cut.Empty() ? TRect{} : cut;
}

// Checks that the bitmap shows `reference` with its top-left corner at
// `cell`'s, but only inside `visible`, and is untouched everywhere else.
void ExpectClippedText(const TBitmap& bitmap, const TextPicture& reference, const TRect& cell, const TRect& visible) {
  int wrong = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      TColor expected = kUntouched;
      if (Inside(visible, x, y)) {
        const auto row = static_cast<std::size_t>(y - cell.Top);
        const auto column = static_cast<std::size_t>(x - cell.Left);
        expected = reference.pixels[row * static_cast<std::size_t>(reference.extent.cx) + column];
      }
      if (bitmap.Pixel(x, y) != expected && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << bitmap.Pixel(x, y) << ", expected "
                      << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------------------
// The font-size rule

TEST(FontPixelHeight, GivesTheLayoutsCharacterHeights) {
  const struct {
    int points, pixels;
  } cases[] = {{50, 67}, {30, 40}, {15, 20}, {10, 13}, {9, 12},    {8, 11},
               {11, 15}, {7, 9},   {1, 1},   {0, 0},   {-10, -13}, {-8, -11}};
  for (const auto& c : cases) EXPECT_EQ(FontPixelHeight(c.points), c.pixels) << c.points << " pt";
}

TEST(FontPixelHeight, RoundsToNearestAndNeverShrinksAsTheSizeGrows) {
  for (int points = 1; points <= 400; ++points) {
    const int pixels = FontPixelHeight(points);
    // points * 4 / 3 is never a half, so the nearest whole pixel is within a third.
    EXPECT_LE(std::abs(3 * pixels - 4 * points), 1) << points << " pt";
    EXPECT_GE(FontPixelHeight(points + 1), pixels) << points << " pt";
    EXPECT_EQ(FontPixelHeight(-points), -pixels) << points << " pt";
  }
}

// ---------------------------------------------------------------------------
// The face and the cell box

TEST(TextFace, IsTheProportionalIpaGothicOnThisMachine) {
#ifdef _WIN32
  // Windows' font mapping answers with the family asked for; the test's Wine
  // prefix maps "MS PGothic" to IPAPGothic.
  EXPECT_EQ(FontFamilyName(), "MS PGothic");
#else
  EXPECT_EQ(FontFamilyName(), "IPAPGothic");
#endif
  // Proportional: a narrow letter advances less than a wide one.
  EXPECT_LT(Extent(15, "iiii").cx, Extent(15, "WWWW").cx);
}

#ifndef _WIN32  // a private fontconfig set-up; Windows maps its faces itself
// A fingerprint of a text picture, to compare renderings made in different
// processes.
std::uint64_t Fingerprint(const TextPicture& picture) {
  std::uint64_t hash = 14695981039346656037ull;
  const auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
  mix(static_cast<std::uint64_t>(picture.extent.cx));
  mix(static_cast<std::uint64_t>(picture.extent.cy));
  for (const TColor pixel : picture.pixels) mix(pixel);
  return hash;
}

const std::filesystem::path kProportionalGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf";
const std::filesystem::path kMonospacedGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const std::filesystem::path kLatinSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Runs in a child process of its own, so that its font engine is a fresh
// one: gives fontconfig a set-up that knows only copies of `fonts` (in
// FOLDER/fonts), then exits with what `body` returns. Whatever either
// writes to stderr is what the test matches.
[[noreturn]] void WithOnlyFonts(const std::vector<std::filesystem::path>& fonts,
                                const std::function<int(const std::filesystem::path& folder)>& body) {
  namespace fs = std::filesystem;
  int code = 0;
  {
    const harness::TScratchFolder folder("kelvaro-fonts");
    const fs::path& root = folder.Path();
    fs::create_directories(root / "fonts");
    for (const fs::path& font : fonts) fs::copy_file(font, root / "fonts" / font.filename());
    std::ofstream(root / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>" << (root / "fonts").string()
                                       << "</dir>\n<cachedir>" << (root / "cache").string()
                                       << "</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);
    code = body(root);
  }
  std::exit(code);
}

bool FontsPresent(std::initializer_list<std::filesystem::path> fonts) {
  return std::all_of(fonts.begin(), fonts.end(), [](const auto& font) { return std::filesystem::exists(font); });
}

// Opens the face (which says what it has to say about it), then draws every
// text of the game and names the face.
int DrawTheGameAndNameTheFace(const std::filesystem::path&) {
  OpenTextFace();
  for (const GameText& game : kGameTexts) Render(game.size, game.text);
  std::fprintf(stderr, "face: %s\n", FontFamilyName().c_str());
  return 0;
}

// Asking for a family must not settle for fontconfig's nearest face: with
// only the monospaced IPAGothic and a Latin face installed, the lookup falls
// through to the Japanese faces and finds IPAGothic, silently. With only the
// Latin face the texts are drawn in it, and one line at start-up names the
// package that gives the game's face; with no face at all, the same.
TEST(TextFace, WithoutTheGothicTheBestFaceThereIsAndOneLineNamingThePackage) {
  if (!FontsPresent({kMonospacedGothic, kLatinSans})) GTEST_SKIP() << "needs IPAGothic and DejaVu Sans";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(WithOnlyFonts({kMonospacedGothic, kLatinSans}, DrawTheGameAndNameTheFace), testing::ExitedWithCode(0),
              "^face: IPAGothic\n$");
  EXPECT_EXIT(WithOnlyFonts({kLatinSans}, DrawTheGameAndNameTheFace), testing::ExitedWithCode(0),
              "^Kelvaro: no Japanese gothic font is installed; the texts are drawn in \"DejaVu Sans\", "
              "[^\n]* The package fonts-ipafont-gothic gives the game's face.\nface: DejaVu Sans\n$");
  EXPECT_EXIT(WithOnlyFonts({}, DrawTheGameAndNameTheFace), testing::ExitedWithCode(0),
              "^Kelvaro: no font is installed; the texts show as their empty boxes. "
              "The package fonts-ipafont-gothic gives the game's face.\nface: \n$");
}

// In a Latin face the Latin captions draw as usual and every Japanese
// character as the face's missing-glyph shape.
TEST(TextFace, ALatinFaceDrawsJapaneseAsItsMissingGlyph) {
  if (!FontsPresent({kLatinSans})) GTEST_SKIP() << "needs DejaVu Sans";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto check = [](const std::filesystem::path&) {
    const TextPicture missing = Render(15, "\uE000");
    const bool japaneseMissing = Render(15, "あ") == missing && Render(15, "↓") != missing;
    const TextPicture title = Render(50, "Kelvaro");
    const bool titleInked = std::count(title.pixels.begin(), title.pixels.end(), kInk) > 0;
    std::fprintf(stderr, "japanese as missing glyph: %d, title inked: %d\n", japaneseMissing, titleInked);
    return 0;
  };
  EXPECT_EXIT(WithOnlyFonts({kLatinSans}, check), testing::ExitedWithCode(0),
              "japanese as missing glyph: 1, title inked: 1\n$");
}

// Without any face a text is its cell box in the brush colour and nothing
// else: one em tall, half an em a character, a whole em a wide one.
TEST(TextFace, WithoutAnyFaceATextIsItsBrushBox) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto check = [](const std::filesystem::path&) {
    const struct {
      int size;
      std::string_view text;
      TSize extent;
    } cases[] = {{15, "Playしてくれてありがとう！", {4 * 10 + 11 * 20, 20}},
                 {10, "Stage11", {7 * 7, 13}},
                 {50, "Kelvaro", {7 * 34, 67}},
                 {30, "", {0, 40}}};
    int wrong = 0;
    for (const auto& c : cases) {
      const TextPicture picture = Render(c.size, c.text);
      const bool onlyBrush =
          std::all_of(picture.pixels.begin(), picture.pixels.end(), [](TColor pixel) { return pixel == kBrush; });
      if (picture.extent != c.extent || !onlyBrush) {
        std::fprintf(stderr, "%s at %d: %dx%d, only brush %d\n", std::string(c.text).c_str(), c.size, picture.extent.cx,
                     picture.extent.cy, onlyBrush);
        ++wrong;
      }
    }
    std::fprintf(stderr, "wrong: %d\n", wrong);
    return 0;
  };
  EXPECT_EXIT(WithOnlyFonts({}, check), testing::ExitedWithCode(0), "\nwrong: 0\n$");
}

// The face is read from its file as glyphs are needed, never held whole.
// Cut short (or emptied, or overwritten) after the face was opened, the
// glyphs drawn before stay as they were, and a glyph first needed after a
// cut is a missing glyph: its place in the cell box in the brush colour,
// half an em wide (a whole em when wide), never a crash. A face mapped from
// the disk would die of SIGBUS at the first new glyph. The child says what
// it saw; the test body before EXPECT_EXIT runs in the child too, so the
// parent draws its own picture only afterwards, from the whole face.
TEST(TextFace, AFaceFileCutShortWhileTheGameRunsLeavesNewGlyphsMissing) {
  if (!FontsPresent({kProportionalGothic})) GTEST_SKIP() << "needs IPAPGothic";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string_view text = "ご意見、ご感想は↓Complete!!";  // 8 wide characters, 11 narrow ones
  constexpr int kFreshSize = 23;                                // a size no other test draws
  const int em = FontPixelHeight(kFreshSize);
  const int missingWidth = 8 * em + 11 * ((em + 1) / 2);
  // Named once by the parent, whose environment the child inherits.
  const std::string pictures =
      (std::filesystem::path(testing::TempDir()) / ("kelvaro_cut_face_" + std::to_string(getpid()))).string();
  setenv("KELVARO_CUT_FACE_PICTURES", pictures.c_str(), 0);
  const std::string prefix = std::getenv("KELVARO_CUT_FACE_PICTURES");
  const struct {
    std::uintmax_t cutTo;
    bool overwrite;  // the same size, every byte zero
    const char* expected;
  } cases[] = {{4096, false, "kept: 1\nfresh glyphs missing: 1\n$"},
               {0, false, "kept: 1\nfresh glyphs missing: 1\n$"},
               {0, true, "kept: 1\ndrawn\n$"}};
  std::vector<std::uint64_t> childPictures;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cutTo << (c.overwrite ? " overwritten" : " cut"));
    const std::string written = prefix + "_" + std::to_string(c.cutTo) + (c.overwrite ? "z" : "");
    std::filesystem::remove(written);
    const auto cutAndDraw = [&](const std::filesystem::path& folder) {
      const std::filesystem::path face = folder / "fonts" / kProportionalGothic.filename();
      std::fprintf(stderr, "face: %s\n", FontFamilyName().c_str());
      const TextPicture before = Render(15, "Kelvaro");
      std::ofstream(written) << Fingerprint(before) << "\n";
      if (c.overwrite) {
        const std::string zeros(std::filesystem::file_size(face), '\0');
        std::ofstream(face, std::ios::binary | std::ios::in | std::ios::out) << zeros;
      } else {
        std::filesystem::resize_file(face, c.cutTo);
      }
      std::fprintf(stderr, "kept: %d\n", Render(15, "Kelvaro") == before);
      const TextPicture fresh = Render(kFreshSize, text);
      if (!c.overwrite) {
        const bool onlyBrush =
            std::all_of(fresh.pixels.begin(), fresh.pixels.end(), [](TColor pixel) { return pixel == kBrush; });
        std::fprintf(stderr, "fresh glyphs missing: %d\n", onlyBrush && fresh.extent.cx == missingWidth);
      } else {
        std::fprintf(stderr, "drawn\n");
      }
      return 0;
    };
    EXPECT_EXIT(WithOnlyFonts({kProportionalGothic}, cutAndDraw), testing::ExitedWithCode(0),
                std::string("^face: IPAPGothic\n") + c.expected);
    std::uint64_t drawn = 0;
    EXPECT_TRUE(std::ifstream(written) >> drawn);
    childPictures.push_back(drawn);
    std::filesystem::remove(written);
  }
  // Only now does this process open a face, the installed one: every child
  // drew from the whole face before its cut.
  for (const std::uint64_t drawn : childPictures) EXPECT_EQ(drawn, Fingerprint(Render(15, "Kelvaro")));
}
#endif

// A text drawn again and again comes from its kept cell from the third
// drawing on: every drawing is the first one's picture, whole, and cut by a
// view canvas whose clip box takes off its left and top.
TEST(TextCache, ATextDrawnAgainIsTheSamePictureWholeOrCut) {
  const std::string_view text = "Bomb!!";
  constexpr int kSize = 30;
  constexpr TColor kFreshInk = 0x3C5A7E;  // colours no other test draws in, so the first drawing is fresh
  const auto draw = [&](TBitmap& bitmap, TCanvas& canvas) {
    FillBitmap(bitmap, kUntouched);
    UseColours(canvas, kSize, kBrush, kFreshInk);
    canvas.TextOut(0, 0, text);
    return PixelsOf(bitmap);
  };
  const TSize extent = Extent(kSize, text);
  TBitmap bitmap(extent.cx, extent.cy);
  const std::vector<TColor> first = draw(bitmap, bitmap.Canvas());
  for (int again = 0; again < 3; ++again) EXPECT_EQ(draw(bitmap, bitmap.Canvas()), first) << again;
  TBitmap cut(extent.cx, extent.cy);
  TCanvas view(cut, -7, -5, extent.cx, extent.cy);
  FillBitmap(cut, kUntouched);
  UseColours(view, kSize, kBrush, kFreshInk);
  view.TextOut(0, 0, text);
  int wrong = 0;
  for (int y = 0; y < extent.cy; ++y) {
    for (int x = 0; x < extent.cx; ++x) {
      const bool shown = x + 7 < extent.cx && y + 5 < extent.cy;
      const TColor expected = shown ? first[static_cast<std::size_t>(y + 5) * extent.cx + (x + 7)] : kUntouched;
      wrong += cut.Pixel(x, y) != expected;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels of the cut copy unlike the first drawing's";
}

TEST(TextExtent, CellIsAsTallAsTheEmForEveryCaptionSize) {
  for (const int size : {50, 30, 15, 10}) {
    const int em = FontPixelHeight(size);
    EXPECT_EQ(Extent(size, "Kelvaro").cy, em) << size << " pt";
    EXPECT_EQ(Extent(size, "ご意見、ご感想は↓").cy, em) << size << " pt";
    EXPECT_EQ(Extent(size, ""), (TSize{0, em})) << size << " pt";
  }
}

TEST(TextExtent, WidthIsTheSumOfThePartsWithoutKerning) {
  const struct {
    std::string_view first, second;
  } splits[] = {{"Play", "してくれてありがとう！"},
                {"これからも", "Quillmoorをよろしく"},
                {"Stage", "11"},
                {"A", "V"},
                {"T", "o"},
                {"ご意見", "、ご感想は↓"}};
  for (const int size : {10, 15, 30, 50}) {
    for (const auto& split : splits) {
      const std::string whole = std::string(split.first) + std::string(split.second);
      const int first = Extent(size, split.first).cx, second = Extent(size, split.second).cx;
      EXPECT_GT(first, 0) << split.first;
      EXPECT_GT(second, 0) << split.second;
      EXPECT_EQ(Extent(size, whole).cx, first + second) << whole << " at " << size << " pt";
    }
  }
}

TEST(TextExtent, GrowsWithEveryCharacter) {
  const std::string_view text = "Complete!!あ↓";
  int previous = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    NextCodepoint(text, pos);
    const int width = Extent(30, text.substr(0, pos)).cx;
    EXPECT_GT(width, previous) << text.substr(0, pos);
    previous = width;
  }
}

// ---------------------------------------------------------------------------
// TextOut

class TextOutTest : public ::testing::Test {
 protected:
  TextOutTest() : bitmap(470, 100) {
    FillBitmap(bitmap, kUntouched);
    bitmap.TakeDirty();
  }
  TBitmap bitmap;
};

TEST_F(TextOutTest, FillsTheCellBoxWithTheBrushAndDrawsTheTextInTheFontColour) {
  for (const GameText& game : kGameTexts) {
    SCOPED_TRACE(std::string(game.text));
    FillBitmap(bitmap, kUntouched);
    bitmap.TakeDirty();
    UseColours(bitmap.Canvas(), game.size);
    const TSize extent = bitmap.Canvas().TextExtent(game.text);
    bitmap.Canvas().TextOut(3, 5, game.text);

    const TRect box{3, 5, 3 + extent.cx, 5 + extent.cy};
    int ink = 0, brush = 0, outsideTouched = 0, notABlend = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
      for (int x = 0; x < bitmap.Width(); ++x) {
        const TColor pixel = bitmap.Pixel(x, y);
        if (!Inside(box, x, y)) {
          outsideTouched += pixel != kUntouched;
          continue;
        }
        ink += pixel == kInk;
        brush += pixel == kBrush;
        notABlend += !IsBlendOf(pixel, kBrush, kInk);
      }
    }
    EXPECT_EQ(outsideTouched, 0);
    EXPECT_EQ(notABlend, 0);
    EXPECT_GT(ink, 0);
    EXPECT_GT(brush, 0);
    EXPECT_EQ(bitmap.TakeDirty().Bounds(), box);
  }
}

TEST_F(TextOutTest, SmoothingBlendsExactlyWhenBrushAndFontAgree) {
  UseColours(bitmap.Canvas(), 30, kInk, kInk);
  const TSize extent = bitmap.Canvas().TextExtent("Bomb!!");
  bitmap.Canvas().TextOut(0, 0, "Bomb!!");
  for (int y = 0; y < extent.cy; ++y) {
    for (int x = 0; x < extent.cx; ++x) ASSERT_EQ(bitmap.Pixel(x, y), kInk) << x << ", " << y;
  }
}

TEST_F(TextOutTest, EmptyTextDrawsNothing) {
  UseColours(bitmap.Canvas(), 30);
  bitmap.Canvas().TextOut(10, 10, "");
  EXPECT_TRUE(bitmap.TakeDirty().Empty());
  EXPECT_EQ(bitmap.Pixel(10, 10), kUntouched);
}

// IPAPGothic's .notdef is a box; a character the face really has looks
// different from it, and (unless it is a space) leaves some ink, if only
// smoothed edges at the caption's small size.
TEST(TextGlyphs, EveryCharacterOfTheGameHasARealGlyph) {
  for (const GameText& game : kGameTexts) {
    const TextPicture notdef = Render(game.size, "\uE000");
    for (std::size_t pos = 0; pos < game.text.size();) {
      const std::size_t start = pos;
      const char32_t codepoint = NextCodepoint(game.text, pos);
      const std::string_view character = game.text.substr(start, pos - start);
      const TextPicture picture = Render(game.size, character);
      EXPECT_NE(picture, notdef) << character << " in " << game.text;
      if (codepoint != U' ') {
        const auto inked = [](TColor pixel) { return pixel != kBrush; };
        EXPECT_TRUE(std::any_of(picture.pixels.begin(), picture.pixels.end(), inked)) << character;
      }
    }
  }
}

// Each glyph stands at the pen, which moves on by the glyph's advance: the
// game's texts are their characters' pictures side by side. A few glyphs
// ("l", "を") reach a pixel or two into their neighbour's cell, so the two
// columns at each edge of a cell are left out of the comparison.
TEST(TextGlyphs, ATextIsItsCharactersSideBySide) {
  constexpr int kEdge = 2;
  for (const GameText& game : kGameTexts) {
    const TextPicture whole = Render(game.size, game.text);
    int left = 0;
    for (std::size_t pos = 0; pos < game.text.size();) {
      const std::size_t start = pos;
      NextCodepoint(game.text, pos);
      const std::string_view character = game.text.substr(start, pos - start);
      const TextPicture alone = Render(game.size, character);
      ASSERT_LE(left + alone.extent.cx, whole.extent.cx) << character << " in " << game.text;
      int wrong = 0;
      for (int y = 0; y < alone.extent.cy; ++y) {
        for (int x = kEdge; x < alone.extent.cx - kEdge; ++x) {
          const auto at = [](const TextPicture& p, int px, int py) {
            return p.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(p.extent.cx) + px];
          };
          wrong += at(alone, x, y) != at(whole, left + x, y);
        }
      }
      EXPECT_EQ(wrong, 0) << character << " in " << game.text;
      left += alone.extent.cx;
    }
  }
}

TEST(TextGlyphs, AMissingCharacterDrawsTheFacesNotdefBox) {
  const TextPicture notdef = Render(15, "\uE000");
  EXPECT_GT(notdef.extent.cx, 0);
  EXPECT_EQ(notdef.extent.cy, 20);
  EXPECT_TRUE(std::count(notdef.pixels.begin(), notdef.pixels.end(), kInk) > 0);
  // Another unassigned character draws the same box.
  EXPECT_EQ(Render(15, "\uE123"), notdef);
}

TEST_F(TextOutTest, ClipsAtTheBitmapEdges) {
  const TextPicture reference = Render(15, "Playしてくれて");
  const struct { int x, y; } positions[] = {{-9, -6}, {400, 85}, {-30, 90}, {440, -15}, {-200, 40}, {0, 99}, {469, 0}};
  const TRect whole{0, 0, bitmap.Width(), bitmap.Height()};
  for (const auto& at : positions) {
    SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y);
    FillBitmap(bitmap, kUntouched);
    bitmap.TakeDirty();
    UseColours(bitmap.Canvas(), 15);
    bitmap.Canvas().TextOut(at.x, at.y, "Playしてくれて");
    const TRect cell{at.x, at.y, at.x + reference.extent.cx, at.y + reference.extent.cy};
    const TRect visible = Intersect(cell, whole);
    ExpectClippedText(bitmap, reference, cell, visible);
    EXPECT_EQ(bitmap.TakeDirty().Bounds(), visible);
  }
}

// A view canvas draws relative to its origin and only inside its own box.
TEST_F(TextOutTest, ClipsToAViewCanvasWithAnOrigin) {
  const TextPicture reference = Render(30, "Complete!!");
  const struct {
    int originX, originY, clipWidth, clipHeight, x, y;
  } views[] = {{50, 20, 60, 30, 0, 0},        {50, 20, 60, 30, -25, -12},  {50, 20, 60, 30, 40, 15},
               {-100, -50, 150, 100, 90, 40}, {300, 10, 500, 500, 20, 30}, {10, 10, 0, 50, 0, 0}};
  for (const auto& v : views) {
    SCOPED_TRACE(testing::Message() << "view at " << v.originX << ", " << v.originY << " text at " << v.x << ", "
                                    << v.y);
    FillBitmap(bitmap, kUntouched);
    bitmap.TakeDirty();
    TCanvas view(bitmap, v.originX, v.originY, v.clipWidth, v.clipHeight);
    UseColours(view, 30);
    view.TextOut(v.x, v.y, "Complete!!");
    const TRect cell{v.originX + v.x, v.originY + v.y, v.originX + v.x + reference.extent.cx,
                     v.originY + v.y + reference.extent.cy};
    const TRect viewBox{v.originX, v.originY, v.originX + v.clipWidth, v.originY + v.clipHeight};
    const TRect visible = Intersect(Intersect(cell, viewBox), TRect{0, 0, bitmap.Width(), bitmap.Height()});
    ExpectClippedText(bitmap, reference, cell, visible);
    EXPECT_EQ(bitmap.TakeDirty().Bounds(), visible);
  }
}

TEST_F(TextOutTest, TextFarOutsideDrawsNothing) {
  const struct {
    int originX, originY, x, y;
  } cases[] = {{0, 0, INT_MAX, 0},       {0, 0, INT_MIN, INT_MIN},       {0, 0, 0, INT_MAX},
               {0, 0, INT_MAX, INT_MAX}, {0, 0, -1000000, 10},           {0, 0, 10, -1000000},
               {INT_MAX, 0, INT_MAX, 0}, {INT_MIN, INT_MIN, INT_MIN, 0}, {INT_MAX - 5, 0, INT_MIN, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.originX << ", " << c.originY << " + " << c.x << ", " << c.y);
    TCanvas view(bitmap, c.originX, c.originY, INT_MAX, INT_MAX);
    UseColours(view, 50);
    view.TextOut(c.x, c.y, "All Clear!!");
    EXPECT_TRUE(bitmap.TakeDirty().Empty());
  }
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) ASSERT_EQ(bitmap.Pixel(x, y), kUntouched) << x << ", " << y;
  }
}

// ---------------------------------------------------------------------------
// UTF-8

TEST(Utf8, DecodesEachSequenceAndReplacesBadBytes) {
  const struct {
    std::string_view bytes;
    std::u32string codepoints;
  } cases[] = {
      {"Aa!", U"Aa!"},
      {"あ↓！", U"あ↓！"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},  // four bytes
      {"\xFF", U"\uFFFD"},                  // never a lead byte
      {"\x80\xBF", U"\uFFFD\uFFFD"},        // stray continuations
      {"\xC0\xAF", U"\uFFFD\uFFFD"},        // overlong, lead not allowed
      {"\xE0\x80\xAF", U"\uFFFD"},          // overlong three bytes
      {"\xED\xA0\x80", U"\uFFFD"},          // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD"},      // past U+10FFFF
      {"\xE3\x81", U"\uFFFD"},              // cut off at the end
      {"\xE3\x81"
       "B",
       U"\uFFFDB"},  // cut off by a letter
      {std::string_view("a\0b", 3), std::u32string(U"a\0b", 3)},
  };
  for (const auto& c : cases) {
    std::u32string decoded;
    for (std::size_t pos = 0; pos < c.bytes.size();) decoded += NextCodepoint(c.bytes, pos);
    EXPECT_EQ(decoded, c.codepoints) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(Utf8, BadBytesDrawLikeTheReplacementCharacter) {
  const struct {
    std::string_view bytes, drawnAs;
  } cases[] = {{"\xFF", "\uFFFD"},
               {"Bomb\xE3\x81!!", "Bomb\uFFFD!!"},
               {"\xC0\xAF\x80", "\uFFFD\uFFFD\uFFFD"},
               {"Stage\xED\xA0\x80"
                "1",
                "Stage\uFFFD1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Render(15, c.bytes), Render(15, c.drawnAs)) << testing::PrintToString(std::string(c.bytes));
  }
}

// ---------------------------------------------------------------------------
// Odd font sizes and the glyph cache

TEST_F(TextOutTest, OddFontSizesStillDrawABoxOfBrushAndInk) {
  for (const int size : {0, -5, INT_MIN, 2000, INT_MAX}) {
    SCOPED_TRACE(size);
    FillBitmap(bitmap, kUntouched);
    UseColours(bitmap.Canvas(), size);
    const TSize extent = bitmap.Canvas().TextExtent("Bomb!!");
    EXPECT_GT(extent.cy, 0);
    bitmap.Canvas().TextOut(0, 0, "Bomb!!");
    const TRect box{0, 0, extent.cx, extent.cy};
    for (int y = 0; y < bitmap.Height(); ++y) {
      for (int x = 0; x < bitmap.Width(); ++x) {
        const TColor pixel = bitmap.Pixel(x, y);
        const bool expected = Inside(box, x, y) ? IsBlendOf(pixel, kBrush, kInk) : pixel == kUntouched;
        ASSERT_TRUE(expected) << x << ", " << y;
      }
    }
  }
}

TEST(TextCache, DrawingTheSameTextsAgainRasterisesNothing) {
  const std::size_t before = GlyphsRasterised();
  const TextPicture fresh = Render(11, "Stage7");  // a size no other test uses
  EXPECT_GT(GlyphsRasterised(), before);

  std::vector<TextPicture> first;
  for (const GameText& game : kGameTexts) first.push_back(Render(game.size, game.text));
  const std::size_t warm = GlyphsRasterised();
  for (std::size_t i = 0; i < std::size(kGameTexts); ++i) {
    EXPECT_EQ(Render(kGameTexts[i].size, kGameTexts[i].text), first[i]) << kGameTexts[i].text;
  }
  EXPECT_EQ(Render(11, "Stage7"), fresh);
  EXPECT_EQ(GlyphsRasterised(), warm);
}

}  // namespace
