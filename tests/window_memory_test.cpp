// The client area as a view of memory that a window system reads: every
// canvas operation on a bitmap kept in RGB order, with rows further apart
// than its width, gives the same picture as on a plain bitmap, stores each
// pixel with red and blue swapped and leaves the memory between rows alone.
// Also the scale factor a desktop setting gives on a screen of a given size,
// from every kind of Xft.dpi text, and where a press on a scaled window acts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/sdl_present.h"

namespace {

constexpr int kWidth = 60, kHeight = 40, kStride = 67;
constexpr TColor kGap = 0xDEADBE;  // the memory between one row's end and the next row

// A picture through every operation that can reach the client area, and
// text, which the client area never gets but a view must not break.
void DrawEverything(TBitmap& target, const TBitmap& picture) {
  TCanvas& canvas = target.Canvas();
  canvas.Pen.Color = clBtnFace;
  canvas.Brush.Color = clBtnFace;
  canvas.Rectangle(0, 0, kWidth, kHeight);  // the window colour, wall to wall
  canvas.Draw(3, 2, picture);
  canvas.Pen.Color = clRed;
  canvas.Brush.Color = clBlack;
  canvas.Rectangle(-5, 30, 12, 50);  // cut by the edges
  canvas.Rectangle(40, 5, 50, 9);    // narrow
  canvas.Pen.Color = clLime;
  canvas.Ellipse(20, 10, 45, 33);
  canvas.Font.Size = 10;
  canvas.Font.Color = clYellow;
  canvas.TextOut(30, 25, "Stage1");
}

// A 25 x 20 picture in which no two pixels share a colour.
void PaintPicture(TBitmap& picture) {
  picture.SetSize(25, 20);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      picture.Scanline(y)[x] = static_cast<TColor>(x * 9) | static_cast<TColor>(y * 11) << 8 | 0x400000;
    }
  }
}

TEST(WindowMemory, AnRgbViewWithWideRowsShowsWhatAPlainBitmapShows) {
  TBitmap picture;
  PaintPicture(picture);
  TBitmap plain(kWidth, kHeight);
  DrawEverything(plain, picture);

  std::vector<TColor> memory(static_cast<std::size_t>(kStride) * kHeight, kGap);
  TBitmap view;
  view.UseExternalPixels(memory.data(), kWidth, kHeight, kStride, TPixelOrder::RGB);
  EXPECT_EQ(view.TakeDirty().Bounds(), (TRect{0, 0, kWidth, kHeight}));
  DrawEverything(view, picture);

  int wrong = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kStride; ++x) {
      const TColor stored = memory[static_cast<std::size_t>(y) * kStride + x];
      const TColor expected = x < kWidth ? SwapRedBlue(plain.Pixel(x, y)) : kGap;
      if (stored != expected || (x < kWidth && view.Pixel(x, y) != plain.Pixel(x, y))) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels that differ from the plain bitmap's, or memory between rows touched";
}

// The copy of every frame: the game's buffer (BGR) to the client area (RGB),
// and back, as a picture test reads the client area.
TEST(WindowMemory, DrawConvertsBetweenOrdersBothWays) {
  TBitmap picture;
  PaintPicture(picture);
  std::vector<TColor> memory(static_cast<std::size_t>(kStride) * kHeight, kGap);
  TBitmap view;
  view.UseExternalPixels(memory.data(), kWidth, kHeight, kStride, TPixelOrder::RGB);
  view.Canvas().Draw(-1, 0, picture);  // cut on the left: runs of every length mod 4
  TBitmap back(kWidth, kHeight);
  back.Canvas().Draw(0, 0, view);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 1; x < picture.Width(); ++x) {
      ASSERT_EQ(view.Pixel(x - 1, y), picture.Pixel(x, y)) << x << "," << y;
      ASSERT_EQ(memory[static_cast<std::size_t>(y) * kStride + x - 1], SwapRedBlue(picture.Pixel(x, y)));
      ASSERT_EQ(back.Scanline(y)[x - 1], picture.Pixel(x, y));
    }
  }
}

TEST(WindowMemory, AResizeGoesBackToMemoryOfItsOwn) {
  std::vector<TColor> memory(static_cast<std::size_t>(kStride) * kHeight, kGap);
  TBitmap view;
  view.UseExternalPixels(memory.data(), kWidth, kHeight, kStride, TPixelOrder::RGB);
  view.SetSize(10, 10);
  view.Canvas().Pen.Color = clRed;
  view.Canvas().Rectangle(0, 0, 10, 10);
  EXPECT_EQ(view.Order(), TPixelOrder::BGR);
  EXPECT_EQ(view.Stride(), 10);
  EXPECT_EQ(view.Scanline(0)[0], clRed);
  EXPECT_EQ(memory[0], kGap);
}

// The 450 x 450 window on screens of several sizes.
TEST(DesktopScale, TheLargestFactorThatFitsTheScreen) {
  struct TCase {
    int wanted, usableWidth, usableHeight, expected;
  };
  const TCase cases[] = {
      {1, 1920, 1080, 1}, {2, 1920, 1080, 2}, {3, 1920, 1080, 2}, {3, 1350, 1350, 3},  {3, 1349, 1350, 2},
      {2, 899, 2000, 1},  {2, 640, 480, 1},   {0, 1920, 1080, 1}, {-4, 1920, 1080, 1}, {99, 8000, 8000, 8},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FittingScale(c.wanted, 450, 450, c.usableWidth, c.usableHeight), c.expected)
        << "wanted " << c.wanted << " on " << c.usableWidth << "x" << c.usableHeight;
  }
}

// A press on a scaled window acts at the client pixel whose block holds it,
// also left of the window and above it (a held left button reports presses
// anywhere on the screen): rounding down, never toward zero.
TEST(DesktopScale, WindowPixelsBecomeTheClientPixelWhoseBlockHoldsThem) {
  struct TCase {
    int windowPixel, scale, clientPixel;
  };
  const TCase cases[] = {
      {0, 1, 0},       {-1, 1, -1},     {449, 1, 449},  {-450, 1, -450},  {0, 2, 0},        {1, 2, 0},
      {2, 2, 1},       {-1, 2, -1},     {-2, 2, -1},    {-3, 2, -2},      {899, 2, 449},    {900, 2, 450},
      {-900, 2, -450}, {-901, 2, -451}, {0, 3, 0},      {2, 3, 0},        {3, 3, 1},        {-1, 3, -1},
      {-3, 3, -1},     {-4, 3, -2},     {1349, 3, 449}, {-1350, 3, -450}, {-1351, 3, -451}, {-32768, 3, -10923},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(WindowToClient(c.windowPixel, c.scale), c.clientPixel) << c.windowPixel << " at " << c.scale;
  }
}

// The desktop's Xft.dpi as xrdb leaves it, with what the window then gets
// on the hidpi test's 2000 x 1200 screen. Worked out without overflow,
// whatever the number (a sanitizer build checks the conversions).
TEST(DesktopScale, XftDpiOfAnyTextGivesAFactorThatFits) {
  struct TCase {
    std::string resources;
    int factor, onTheScreen;
  };
  const TCase cases[] = {
      {"Xft.dpi:\t96\n", 1, 1},
      {"Xft.dpi:\t191.9\n", 1, 1},
      {"Xft.dpi:\t192\n", 2, 2},
      {"Xft.dpi:\t288\n", 3, 2},
      {"Xft.dpi:\t1e10\n", 8, 2},
      {"Xft.dpi:\t1e12\n", 8, 2},
      {"Xft.dpi:\t1e300\n", 8, 2},
      {"Xft.dpi:\t1.7976931348623157e308\n", 8, 2},
      {"Xft.dpi:\t1e400\n", 1, 1},  // too large for a double: infinite, no setting
      {"Xft.dpi:\tinf\n", 1, 1},
      {"Xft.dpi:\t-inf\n", 1, 1},
      {"Xft.dpi:\tnan\n", 1, 1},
      {"Xft.dpi:\t-192\n", 1, 1},
      {"Xft.dpi:\t0\n", 1, 1},
      {"Xft.dpi:\t4.9e-324\n", 1, 1},
      {"Xft.dpi:\tgarbage\n", 1, 1},
      {"Xft.dpi:\n", 1, 1},
      {"Xft.dpi:\t192garbage\n", 2, 2},  // the number at its start, as Xft reads it
      {"Xft.antialias:\t1\nXft.dpi:192", 2, 2},
      {"Xft.antialias:\t1\nXft.hinting:\t1\n", 1, 1},
      {"Xft.dpix:\t192\n", 1, 1},
      {"", 1, 1},
  };
  for (const TCase& c : cases) {
    const int factor = XftDpiScale(c.resources);
    EXPECT_EQ(factor, c.factor) << c.resources;
    EXPECT_EQ(FittingScale(factor, 450, 450, 2000, 1200), c.onTheScreen) << c.resources;
  }
}

}  // namespace
