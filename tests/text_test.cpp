// Text on the canvas: the font-size rule, the face, the cell box of
// TextExtent and TextOut, clipping, bad UTF-8 and the glyph cache. Glyph
// shapes are never compared with fixed pictures; a text is checked by its
// box, its colours and against other renderings of the same face.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "harness/scratch_folder.h"
#include "platform/errors.h"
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
    {50, "Kelvaro"},      {30, "Ready?"},
    {30, "Complete!!"},   {50, "All Clear!!"},
    {30, "Bomb!!"},       {15, "Playしてくれてありがとう！"},
    {15, "これからもQuillmoorをよろしく"},
    {15, "ご意見、ご感想は↓"},
    {10, "Stage1"},       {10, "Stage11"},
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

bool Inside(const TRect& box, int x, int y) {
  return x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
}

TRect Intersect(const TRect& a, const TRect& b) {
  const TRect cut{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
  return cut.Empty() ? TRect{} : cut;
}

// Checks that the bitmap shows `reference` with its top-left corner at
// `cell`'s, but only inside `visible`, and is untouched everywhere else.
void ExpectClippedText(const TBitmap& bitmap, const TextPicture& reference, const TRect& cell,
                       const TRect& visible) {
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
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << bitmap.Pixel(x, y)
                      << ", expected " << expected;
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
  } cases[] = {{50, 67}, {30, 40}, {15, 20}, {10, 13}, {9, 12}, {8, 11}, {11, 15},
               {7, 9},   {1, 1},   {0, 0},   {-10, -13}, {-8, -11}};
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
// Runs in a child process of its own: gives fontconfig a set-up that knows
// only `fonts`, looks the face up afresh and exits 0 with "face: <family>"
// or 3 with "error: <message>" on stderr.
[[noreturn]] void LookUpFaceAmong(const std::vector<std::filesystem::path>& fonts) {
  namespace fs = std::filesystem;
  int code = 0;
  {
    const harness::TScratchFolder folder("kelvaro-fonts");
    const fs::path& root = folder.Path();
    fs::create_directories(root / "fonts");
    for (const fs::path& font : fonts) fs::create_symlink(font, root / "fonts" / font.filename());
    std::ofstream(root / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig>\n<dir>"
                                       << (root / "fonts").string() << "</dir>\n<cachedir>"
                                       << (root / "cache").string() << "</cachedir>\n</fontconfig>\n";
    setenv("FONTCONFIG_FILE", (root / "fonts.conf").c_str(), 1);
    try {
      std::fprintf(stderr, "face: %s\n", FontFamilyName().c_str());
    } catch (const Exception& error) {
      std::fprintf(stderr, "error: %s\n", error.what());
      code = 3;
    }
  }
  std::exit(code);
}

// Asking for a family must not settle for fontconfig's nearest face: with
// only the monospaced IPAGothic and a Latin face installed, the lookup falls
// through to the Japanese sans-serif rule and finds IPAGothic; with no
// Japanese face at all, the error names the package to install.
TEST(TextFace, LookupAcceptsOnlyTheFamilyAskedForThenAnyJapaneseSans) {
  const std::filesystem::path monospacedGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  const std::filesystem::path latinSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(monospacedGothic) || !std::filesystem::exists(latinSans)) {
    GTEST_SKIP() << "needs " << monospacedGothic << " and " << latinSans;
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, a fresh font engine
  EXPECT_EXIT(LookUpFaceAmong({monospacedGothic, latinSans}), testing::ExitedWithCode(0),
              "face: IPAGothic\n");
  EXPECT_EXIT(LookUpFaceAmong({latinSans}), testing::ExitedWithCode(3),
              "error: .*install .*fonts-ipafont-gothic");
  EXPECT_EXIT(LookUpFaceAmong({}), testing::ExitedWithCode(3), "error: .*fonts-ipafont-gothic");
}
#endif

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
                {"Stage", "11"}, {"A", "V"}, {"T", "o"}, {"ご意見", "、ご感想は↓"}};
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
    EXPECT_EQ(bitmap.TakeDirty(), box);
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
  const struct {
    int x, y;
  } positions[] = {{-9, -6}, {400, 85}, {-30, 90}, {440, -15}, {-200, 40}, {0, 99}, {469, 0}};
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
    EXPECT_EQ(bitmap.TakeDirty(), visible);
  }
}

// A view canvas draws relative to its origin and only inside its own box.
TEST_F(TextOutTest, ClipsToAViewCanvasWithAnOrigin) {
  const TextPicture reference = Render(30, "Complete!!");
  const struct {
    int originX, originY, clipWidth, clipHeight, x, y;
  } views[] = {{50, 20, 60, 30, 0, 0},     {50, 20, 60, 30, -25, -12}, {50, 20, 60, 30, 40, 15},
               {-100, -50, 150, 100, 90, 40}, {300, 10, 500, 500, 20, 30}, {10, 10, 0, 50, 0, 0}};
  for (const auto& v : views) {
    SCOPED_TRACE(testing::Message() << "view at " << v.originX << ", " << v.originY << " text at " << v.x
                                    << ", " << v.y);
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
    EXPECT_EQ(bitmap.TakeDirty(), visible);
  }
}

TEST_F(TextOutTest, TextFarOutsideDrawsNothing) {
  const struct {
    int originX, originY, x, y;
  } cases[] = {{0, 0, INT_MAX, 0},         {0, 0, INT_MIN, INT_MIN},       {0, 0, 0, INT_MAX},
               {0, 0, INT_MAX, INT_MAX},   {0, 0, -1000000, 10},           {0, 0, 10, -1000000},
               {INT_MAX, 0, INT_MAX, 0},   {INT_MIN, INT_MIN, INT_MIN, 0}, {INT_MAX - 5, 0, INT_MIN, 0}};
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
      {"\xF0\x9F\x98\x80", U"\U0001F600"},                 // four bytes
      {"\xFF", U"\uFFFD"},                                 // never a lead byte
      {"\x80\xBF", U"\uFFFD\uFFFD"},                       // stray continuations
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                       // overlong, lead not allowed
      {"\xE0\x80\xAF", U"\uFFFD"},                         // overlong three bytes
      {"\xED\xA0\x80", U"\uFFFD"},                         // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD"},                     // past U+10FFFF
      {"\xE3\x81", U"\uFFFD"},                             // cut off at the end
      {"\xE3\x81" "B", U"\uFFFDB"},                        // cut off by a letter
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
               {"Stage\xED\xA0\x80" "1", "Stage\uFFFD1"}};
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
