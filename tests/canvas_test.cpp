// The canvas's pixel rules: rectangles, ellipses and bitmap copies, clipped
// to the bitmap and to a view canvas, and the dirty box every drawing leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics.h"

namespace {

constexpr TColor kPaper = 0x123456;  // what the bitmap holds before a drawing
constexpr TColor kPen = clRed;
constexpr TColor kBrush = clBlue;
constexpr std::int64_t k2To31 = std::int64_t{1} << 31;
constexpr std::int64_t k2To32 = std::int64_t{1} << 32;

struct TBox {
  std::int64_t x1, y1, x2, y2;
};

using TRowPicture = std::vector<std::string>;  // one string a row: '.', 'P', 'b'

void FillPaper(TBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) std::fill_n(bitmap.Scanline(y), bitmap.Width(), kPaper);
  bitmap.TakeDirty();
}

// The bitmap as text: '.' paper, 'P' pen, 'b' brush, '?' anything else.
TRowPicture PictureOf(const TBitmap& bitmap) {
  TRowPicture picture;
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TColor c = bitmap.Pixel(x, y);
      row += c == kPaper ? '.' : c == kPen ? 'P' : c == kBrush ? 'b' : '?';
    }
    picture.push_back(row);
  }
  return picture;
}

std::string Joined(const TRowPicture& picture) {
  std::string text = "\n";
  for (const std::string& row : picture) text += row + "\n";
  return text;
}

std::string Describe(const TRect& r) {
  return "(" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
         std::to_string(r.Bottom) + ")";
}

// The smallest box around every pixel that is not paper; {} when none is.
TRect ChangedBox(const TRowPicture& picture) {
  TRect box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (std::size_t y = 0; y < picture.size(); ++y) {
    for (std::size_t x = 0; x < picture[y].size(); ++x) {
      if (picture[y][x] == '.') continue;
      const auto ix = static_cast<std::int64_t>(x), iy = static_cast<std::int64_t>(y);
      box = {std::min(box.Left, ix), std::min(box.Top, iy), std::max(box.Right, ix + 1), std::max(box.Bottom, iy + 1)};
    }
  }
  return box.Empty() ? TRect{} : box;
}

void UseTestColours(TCanvas& canvas) {
  canvas.Pen.Color = kPen;
  canvas.Brush.Color = kBrush;
}

// A canvas onto a bitmap: the bitmap's own, or a view with an origin and a
// clip box, as the paint box's canvas is onto the client area.
struct TView {
  const char* name;
  int originX, originY, clipWidth, clipHeight;
  bool own;  // the bitmap's own canvas (origin 0, 0, clipped to the bitmap)
};

const TView kViews[] = {
    {"own canvas", 0, 0, INT_MAX, INT_MAX, true},
    {"view inside the bitmap", 5, 7, 12, 8, false},
    {"view hanging over the right and bottom edges", 30, 20, 20, 20, false},
    {"view with a negative origin", -3, -2, 10, 10, false},
};

bool ViewShows(const TView& view, int bitmapX, int bitmapY) {
  const std::int64_t x = bitmapX - view.originX, y = bitmapY - view.originY;
  return x >= 0 && y >= 0 && x < view.clipWidth && y < view.clipHeight;
}

// Draws through the chosen canvas of a 40 x 30 paper bitmap and returns it
// with the dirty box the drawing left.
template <class DrawOn>
TRowPicture DrawThrough(TBitmap& bitmap, const TView& view, DrawOn draw, TRect& dirty) {
  FillPaper(bitmap);
  std::unique_ptr<TCanvas> made;
  if (!view.own) made = std::make_unique<TCanvas>(bitmap, view.originX, view.originY, view.clipWidth, view.clipHeight);
  TCanvas& canvas = view.own ? bitmap.Canvas() : *made;
  UseTestColours(canvas);
  draw(canvas);
  dirty = bitmap.TakeDirty().Bounds();
  return PictureOf(bitmap);
}

// ---------------------------------------------------------------------------
// Rectangles, against the rule pixel by pixel.

// What a rectangle gives at one canvas pixel, straight from the rule.
char RectangleAt(TBox b, std::int64_t x, std::int64_t y) {
  if (b.x2 < b.x1) std::swap(b.x1, b.x2);
  if (b.y2 < b.y1) std::swap(b.y1, b.y2);
  if (x < b.x1 || x >= b.x2 || y < b.y1 || y >= b.y2) return '.';
  return x == b.x1 || x == b.x2 - 1 || y == b.y1 || y == b.y2 - 1 ? 'P' : 'b';
}

struct TRectangleCase {
  const char* name;
  TBox box;
};

const TRectangleCase kRectangles[] = {
    {"zero width", {5, 5, 5, 10}},
    {"zero height", {5, 5, 10, 5}},
    {"zero width and height", {5, 5, 5, 5}},
    {"one pixel", {3, 4, 4, 5}},
    {"two by two, all ring", {3, 4, 5, 6}},
    {"one pixel wide column", {3, 2, 4, 9}},
    {"one pixel high row", {2, 3, 9, 4}},
    {"two pixels wide", {3, 2, 5, 9}},
    {"crash screen bar 10 x 1", {7, 5, 17, 6}},
    {"crash screen bar 10 x 4", {7, 5, 17, 9}},
    {"ring and inside", {2, 3, 12, 9}},
    {"wider than 16, narrower than the bitmap", {3, 2, 33, 12}},
    {"inverted x", {12, 3, 2, 9}},
    {"inverted y", {2, 9, 12, 3}},
    {"inverted both", {12, 9, 2, 3}},
    {"cut at the left and top", {-4, -3, 6, 5}},
    {"cut at the right and bottom", {35, 25, 45, 35}},
    {"left edge one pixel outside", {-1, 2, 5, 8}},
    {"right edge exactly at the border", {30, 2, 40, 8}},
    {"exactly the bitmap", {0, 0, 40, 30}},
    {"one pixel beyond every side: all brush", {-1, -1, 41, 31}},
    {"left edge at -2^31", {-k2To31, 2, 5, 8}},
    {"right edge at 2^31", {35, 2, k2To31, 8}},
    {"from -2^32 to 2^32: all brush", {-k2To32, -k2To32, k2To32, k2To32}},
    {"whole 64-bit range: all brush", {INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX}},
    {"wholly beyond 2^32", {k2To32, k2To32, k2To32 + 10, k2To32 + 10}},
    {"wholly left of -2^32", {-k2To32 - 10, 0, -k2To32, 10}},
    {"at the bottom of the 64-bit range", {INT64_MIN, 5, INT64_MIN + 3, 9}},
    {"at the top of the 64-bit range", {INT64_MAX - 3, 5, INT64_MAX, 9}},
    {"inverted and far outside", {k2To32, 8, -k2To32, 2}},
};

// Each case through each canvas, with pen and brush apart and, as in the
// frame's clear, alike.
TEST(CanvasRectangle, EveryPixelFollowsTheRuleThroughEveryKindOfCanvas) {
  TBitmap bitmap(40, 30);
  for (const bool oneColour : {false, true}) {
    for (const TView& view : kViews) {
      for (const TRectangleCase& c : kRectangles) {
        SCOPED_TRACE(std::string(view.name) + ": " + c.name + (oneColour ? ", pen and brush alike" : ""));
        TRowPicture expected(30, std::string(40, '.'));
        for (int y = 0; y < 30; ++y) {
          for (int x = 0; x < 40; ++x) {
            const char at = ViewShows(view, x, y) ? RectangleAt(c.box, x - view.originX, y - view.originY) : '.';
            expected[y][x] = oneColour && at == 'b' ? 'P' : at;
          }
        }
        TRect dirty;
        const TRowPicture actual = DrawThrough(
            bitmap, view,
            [&](TCanvas& canvas) {
              if (oneColour) canvas.Brush.Color = kPen;
              canvas.Rectangle(c.box.x1, c.box.y1, c.box.x2, c.box.y2);
            },
            dirty);
        EXPECT_EQ(Joined(actual), Joined(expected));
        EXPECT_EQ(Describe(dirty), Describe(ChangedBox(expected)));
      }
    }
  }
}

TEST(CanvasRectangle, SmallBoxesAsPictures) {
  TBitmap bitmap(6, 5);
  const TView own = kViews[0];
  TRect dirty;
  EXPECT_EQ(Joined(DrawThrough(
                bitmap, own, [](TCanvas& c) { c.Rectangle(1, 1, 5, 4); }, dirty)),
            Joined({"......", ".PPPP.", ".PbbP.", ".PPPP.", "......"}));
  EXPECT_EQ(Joined(DrawThrough(
                bitmap, own, [](TCanvas& c) { c.Rectangle(5, 4, 1, 1); }, dirty)),
            Joined({"......", ".PPPP.", ".PbbP.", ".PPPP.", "......"}));
  EXPECT_EQ(Joined(DrawThrough(
                bitmap, own, [](TCanvas& c) { c.Rectangle(-1, -1, 3, 2); }, dirty)),
            Joined({"bbP...", "PPP...", "......", "......", "......"}));
}

// The frame clear: pen and brush set to one colour, the rectangle of the
// bitmap's own size covers every pixel.
TEST(CanvasRectangle, ClearingWithTheBitmapsSizeCoversEveryPixel) {
  TBitmap buffer(466, 489);
  FillPaper(buffer);
  buffer.Canvas().Pen.Color = clBlack;
  buffer.Canvas().Brush.Color = clBlack;
  buffer.Canvas().Rectangle(0, 0, buffer.Width(), buffer.Height());
  for (int y = 0; y < buffer.Height(); ++y) {
    for (int x = 0; x < buffer.Width(); ++x) ASSERT_EQ(buffer.Pixel(x, y), clBlack) << x << ", " << y;
  }
  EXPECT_EQ(Describe(buffer.TakeDirty().Bounds()), Describe({0, 0, 466, 489}));
}

// ---------------------------------------------------------------------------
// Ellipses: literal pictures for small boxes, properties for a table of them.

TRowPicture DrawEllipseAlone(TBox box, int width, int height) {
  TBitmap bitmap(width, height);
  TRect dirty;
  return DrawThrough(
      bitmap, kViews[0], [&](TCanvas& c) { c.Ellipse(box.x1, box.y1, box.x2, box.y2); }, dirty);
}

TEST(CanvasEllipse, SmallBoxesAsPictures) {
  EXPECT_EQ(Joined(DrawEllipseAlone({1, 1, 2, 2}, 3, 3)), Joined({"...", ".P.", "..."}));
  EXPECT_EQ(Joined(DrawEllipseAlone({1, 1, 3, 3}, 4, 4)), Joined({"....", ".PP.", ".PP.", "...."}));
  EXPECT_EQ(Joined(DrawEllipseAlone({0, 0, 3, 3}, 3, 3)), Joined({"PPP", "PbP", "PPP"}));
  EXPECT_EQ(Joined(DrawEllipseAlone({0, 0, 12, 3}, 12, 3)), Joined({"..PPPPPPPP..", "PPbbbbbbbbPP", "..PPPPPPPP.."}));
}

// A ball of radius 5 at (5, 5): the ellipse (0, 0, 10, 10).
TEST(CanvasEllipse, RadiusFiveCircle) {
  const TRowPicture expected = {
      "...PPPP...", ".PPbbbbPP.", ".PbbbbbbP.", "PbbbbbbbbP", "PbbbbbbbbP",
      "PbbbbbbbbP", "PbbbbbbbbP", ".PbbbbbbP.", ".PPbbbbPP.", "...PPPP...",
  };
  EXPECT_EQ(Joined(DrawEllipseAlone({0, 0, 10, 10}, 10, 10)), Joined(expected));
  // Corner to corner in the other order, or with a negative radius, the same.
  EXPECT_EQ(Joined(DrawEllipseAlone({10, 10, 0, 0}, 10, 10)), Joined(expected));
  EXPECT_EQ(Joined(DrawEllipseAlone({10, 0, 0, 10}, 10, 10)), Joined(expected));
}

// The ball at its start: centre (0, 0), radius 5; only the quarter with
// 0 <= x, y <= 4 lies on the buffer.
TEST(CanvasEllipse, BallAtTheOriginShowsItsBottomRightQuarter) {
  EXPECT_EQ(Joined(DrawEllipseAlone({-5, -5, 5, 5}, 6, 6)),
            Joined({"bbbbP.", "bbbbP.", "bbbP..", "bbPP..", "PP....", "......"}));
}

TEST(CanvasEllipse, ZeroSizeDrawsNothing) {
  for (const TBox box : {TBox{5, 5, 5, 5}, TBox{3, 5, 3, 9}, TBox{3, 5, 9, 5}}) {
    TBitmap bitmap(12, 12);
    TRect dirty;
    const TRowPicture picture = DrawThrough(
        bitmap, kViews[0], [&](TCanvas& c) { c.Ellipse(box.x1, box.y1, box.x2, box.y2); }, dirty);
    EXPECT_EQ(Joined(picture), Joined(TRowPicture(12, std::string(12, '.'))));
    EXPECT_TRUE(dirty.Empty());
  }
}

// The shape inside its box, as a grid with a one-pixel border of paper.
class TShape {
 public:
  TShape(TRowPicture picture, int width, int height) : picture_(std::move(picture)), width_(width), height_(height) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Box pixel (x, y); outside the box is paper.
  char At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return '.';
    return picture_[y + 1][x + 1];
  }
  bool In(int x, int y) const { return At(x, y) != '.'; }

 private:
  TRowPicture picture_;
  int width_, height_;
};

TShape DrawShape(int width, int height) {
  return TShape(DrawEllipseAlone({1, 1, 1 + width, 1 + height}, width + 2, height + 2), width, height);
}

void ExpectSymmetric(const TShape& s) {
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      ASSERT_EQ(s.At(x, y), s.At(s.Width() - 1 - x, y)) << "left/right at " << x << ", " << y;
      ASSERT_EQ(s.At(x, y), s.At(x, s.Height() - 1 - y)) << "top/bottom at " << x << ", " << y;
      if (s.Width() == s.Height()) {
        ASSERT_EQ(s.At(x, y), s.At(y, x)) << "diagonal at " << x << ", " << y;
      }
    }
  }
}

void ExpectTouchesAllSides(const TShape& s) {
  bool top = false, bottom = false, left = false, right = false;
  for (int x = 0; x < s.Width(); ++x) top |= s.At(x, 0) == 'P', bottom |= s.At(x, s.Height() - 1) == 'P';
  for (int y = 0; y < s.Height(); ++y) left |= s.At(0, y) == 'P', right |= s.At(s.Width() - 1, y) == 'P';
  EXPECT_TRUE(top && bottom && left && right) << top << bottom << left << right;
}

// Every row and every column of the shape is one unbroken run.
void ExpectRowsAndColumnsUnbroken(const TShape& s) {
  for (int y = 0; y < s.Height(); ++y) {
    int runs = 0;
    for (int x = 0; x < s.Width(); ++x) runs += s.In(x, y) && !s.In(x - 1, y);
    ASSERT_EQ(runs, 1) << "row " << y;
  }
  for (int x = 0; x < s.Width(); ++x) {
    int runs = 0;
    for (int y = 0; y < s.Height(); ++y) runs += s.In(x, y) && !s.In(x, y - 1);
    ASSERT_EQ(runs, 1) << "column " << x;
  }
}

// The outline is one pixel thick and closes: each pen pixel borders the
// outside and has a pen pixel among its eight neighbours; each brush pixel
// has shape on all four sides, so the inside cannot leak.
void ExpectClosedThinOutline(const TShape& s) {
  int penPixels = 0;
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) penPixels += s.At(x, y) == 'P';
  }
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      const bool bordersOutside = !s.In(x - 1, y) || !s.In(x + 1, y) || !s.In(x, y - 1) || !s.In(x, y + 1);
      if (s.At(x, y) == 'b') {
        ASSERT_FALSE(bordersOutside) << "brush leaks at " << x << ", " << y;
      }
      if (s.At(x, y) != 'P') continue;
      ASSERT_TRUE(bordersOutside) << "pen pixel inside the shape at " << x << ", " << y;
      bool penNeighbour = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) penNeighbour |= (dx != 0 || dy != 0) && s.At(x + dx, y + dy) == 'P';
      }
      ASSERT_TRUE(penNeighbour || penPixels == 1) << "lone pen pixel at " << x << ", " << y;
    }
  }
}

TEST(CanvasEllipse, ShapePropertiesForManyBoxes) {
  const TSize sizes[] = {{1, 1},   {2, 2},   {3, 3},  {1, 5},  {5, 1},   {2, 3},   {3, 2},   {10, 10}, {11, 11},
                         {40, 40}, {41, 41}, {7, 4},  {4, 7},  {37, 23}, {23, 37}, {100, 2}, {2, 100}, {100, 3},
                         {3, 100}, {60, 61}, {99, 1}, {1, 99}, {64, 9},  {4, 60},  {60, 4},  {6, 90}};
  for (const TSize size : sizes) {
    SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
    const TShape shape = DrawShape(size.cx, size.cy);
    ExpectSymmetric(shape);
    ExpectTouchesAllSides(shape);
    ExpectRowsAndColumnsUnbroken(shape);
    ExpectClosedThinOutline(shape);
    bool anyBrush = false;
    for (int y = 0; y < size.cy; ++y) {
      for (int x = 0; x < size.cx; ++x) anyBrush |= shape.At(x, y) == 'b';
    }
    EXPECT_EQ(anyBrush, size.cx >= 3 && size.cy >= 3);
  }
}

// Clipping cuts the shape but never changes it: an ellipse hanging off the
// bitmap, or seen through a view, shows exactly the pixels the same ellipse
// has when drawn whole on a large bitmap.
TEST(CanvasEllipse, ClippedEllipsesAreCutsOfTheWholeOne) {
  const TBox boxes[] = {{-20, -20, 20, 20}, {-5, -5, 5, 5},   {25, 10, 62, 33}, {-17, 12, 20, 35},
                        {3, -9, 40, 14},    {10, 10, 30, 20}, {35, 25, 46, 36}, {-30, 2, 10, 28}};
  constexpr int kShift = 100;  // where the whole ellipse is drawn on the large bitmap
  TBitmap whole(300, 300), bitmap(40, 30);
  for (const TBox& box : boxes) {
    FillPaper(whole);
    UseTestColours(whole.Canvas());
    whole.Canvas().Ellipse(box.x1 + kShift, box.y1 + kShift, box.x2 + kShift, box.y2 + kShift);
    const TRowPicture reference = PictureOf(whole);
    for (const TView& view : kViews) {
      SCOPED_TRACE(std::string(view.name) + " box " + std::to_string(box.x1) + ", " + std::to_string(box.y1));
      TRowPicture expected(30, std::string(40, '.'));
      for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
          if (ViewShows(view, x, y)) expected[y][x] = reference[y - view.originY + kShift][x - view.originX + kShift];
        }
      }
      TRect dirty;
      const TRowPicture actual = DrawThrough(
          bitmap, view, [&](TCanvas& c) { c.Ellipse(box.x1, box.y1, box.x2, box.y2); }, dirty);
      EXPECT_EQ(Joined(actual), Joined(expected));
      EXPECT_EQ(Describe(dirty), Describe(ChangedBox(expected)));
    }
  }
}

struct THugeEllipseCase {
  const char* name;
  TBox box;
  TRowPicture expected;  // on a 6 x 4 bitmap
};

// Circles with radii of 2^30 to 2^62 whose edge passes through the bitmap:
// the edge near the box's middle is straight there, and the rest is inside.
TEST(CanvasEllipse, HugeCirclesClipWithoutOverflow) {
  const auto rightEdgeAtColumn3 = [](std::int64_t r) { return TBox{4 - 2 * r, 2 - r, 4, 2 + r}; };
  const auto topEdgeAtRow1 = [](std::int64_t r) { return TBox{3 - r, 1, 3 + r, 1 + 2 * r}; };
  const TRowPicture rightEdge = {"bbbP..", "bbbP..", "bbbP..", "bbbP.."};
  const TRowPicture topEdge = {"......", "PPPPPP", "bbbbbb", "bbbbbb"};
  const THugeEllipseCase cases[] = {
      {"radius 2^30, right edge", rightEdgeAtColumn3(std::int64_t{1} << 30), rightEdge},
      {"radius 2^31, right edge", rightEdgeAtColumn3(k2To31), rightEdge},
      {"radius 2^40, right edge", rightEdgeAtColumn3(std::int64_t{1} << 40), rightEdge},
      {"radius 2^30, top edge", topEdgeAtRow1(std::int64_t{1} << 30), topEdge},
      {"radius 2^31, top edge", topEdgeAtRow1(k2To31), topEdge},
      {"radius 2^61, top edge", topEdgeAtRow1(std::int64_t{1} << 61), topEdge},
      {"whole 64-bit range: all brush", {INT64_MIN, INT64_MIN, INT64_MAX, INT64_MAX}, TRowPicture(4, "bbbbbb")},
      {"radius 5 beyond 2^32", {k2To32, k2To32, k2To32 + 10, k2To32 + 10}, TRowPicture(4, "......")},
      {"radius 2^31 wholly left of the bitmap", {-2 * k2To31 - 1, 0, -1, 2 * k2To31}, TRowPicture(4, "......")},
  };
  for (const THugeEllipseCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Joined(DrawEllipseAlone(c.box, 6, 4)), Joined(c.expected));
  }
}

// ---------------------------------------------------------------------------
// Bitmap copies.

// A source whose every pixel is different from every other and from paper.
void FillPattern(TBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) bitmap.Scanline(y)[x] = 0x010000u + static_cast<TColor>(y * 4096 + x);
  }
  bitmap.TakeDirty();
}

TEST(CanvasDraw, CopiesTheWholeSourceUnscaledAndClipped) {
  TBitmap source(6, 4), target(20, 15);
  FillPattern(source);
  const struct {
    int x, y;
  } places[] = {{0, 0}, {7, 5}, {-2, -3}, {17, 12}, {-6, 0}, {20, 3}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {14, -1}};
  for (const auto place : places) {
    SCOPED_TRACE(std::to_string(place.x) + ", " + std::to_string(place.y));
    FillPaper(target);
    target.Canvas().Draw(place.x, place.y, source);
    for (int y = 0; y < 15; ++y) {
      for (int x = 0; x < 20; ++x) {
        const std::int64_t sx = std::int64_t{x} - place.x, sy = std::int64_t{y} - place.y;
        const bool covered = sx >= 0 && sy >= 0 && sx < 6 && sy < 4;
        const TColor expected = covered ? source.Pixel(static_cast<int>(sx), static_cast<int>(sy)) : kPaper;
        ASSERT_EQ(target.Pixel(x, y), expected) << x << ", " << y;
      }
    }
    EXPECT_EQ(Describe(target.TakeDirty().Bounds()), Describe(ChangedBox(PictureOf(target))));
  }
}

// The end of every frame: the buffer, larger than the playfield, copied to
// the paint box's canvas on the 450 x 450 client area. Only buffer pixels
// 0..399 arrive, at client pixel (25 + x, 25 + y).
TEST(CanvasDraw, BufferThroughThePaintBoxViewShowsOnlyItsTopLeft400) {
  TBitmap client(450, 450), buffer(466, 489);
  FillPaper(client);
  FillPattern(buffer);
  TCanvas paintBox(client, 25, 25, 400, 400);
  paintBox.Draw(0, 0, buffer);
  for (int y = 0; y < 450; ++y) {
    for (int x = 0; x < 450; ++x) {
      const bool onField = x >= 25 && x < 425 && y >= 25 && y < 425;
      ASSERT_EQ(client.Pixel(x, y), onField ? buffer.Pixel(x - 25, y - 25) : kPaper) << x << ", " << y;
    }
  }
  EXPECT_EQ(Describe(client.TakeDirty().Bounds()), Describe({25, 25, 425, 425}));
}

// Drawn onto itself, a bitmap gives what a copy of it would have given.
TEST(CanvasDraw, OntoItselfActsLikeACopy) {
  for (const TSize shift : {TSize{2, 3}, TSize{-2, -3}, TSize{3, 0}, TSize{-3, 0}, TSize{0, 1}, TSize{0, -1}}) {
    SCOPED_TRACE(std::to_string(shift.cx) + ", " + std::to_string(shift.cy));
    TBitmap bitmap(9, 7), copy(9, 7);
    FillPattern(bitmap);
    FillPattern(copy);
    TBitmap expected(9, 7);
    FillPattern(expected);
    expected.Canvas().Draw(shift.cx, shift.cy, copy);
    bitmap.Canvas().Draw(shift.cx, shift.cy, bitmap);
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 9; ++x) ASSERT_EQ(bitmap.Pixel(x, y), expected.Pixel(x, y)) << x << ", " << y;
    }
  }
}

// ---------------------------------------------------------------------------
// Bitmaps and their dirty box.

TEST(Bitmap, NewAndResizedBitmapsAreBlack) {
  TBitmap empty;
  EXPECT_EQ(empty.Width(), 0);
  EXPECT_EQ(empty.Height(), 0);
  empty.Canvas().Rectangle(-5, -5, 5, 5);  // nothing to draw on, nothing breaks
  empty.Canvas().Ellipse(-5, -5, 5, 5);
  EXPECT_TRUE(empty.TakeDirty().Empty());

  TBitmap buffer;  // as the game makes its buffer: width first, then height
  buffer.SetWidth(466);
  buffer.SetHeight(489);
  ASSERT_EQ(buffer.Width(), 466);
  ASSERT_EQ(buffer.Height(), 489);
  for (int y = 0; y < 489; ++y) ASSERT_EQ(std::count(buffer.Scanline(y), buffer.Scanline(y) + 466, clBlack), 466);

  FillPaper(buffer);
  buffer.SetSize(30, 20);
  for (int y = 0; y < 20; ++y) ASSERT_EQ(std::count(buffer.Scanline(y), buffer.Scanline(y) + 30, clBlack), 30);
  EXPECT_EQ(Describe(buffer.TakeDirty().Bounds()), Describe({0, 0, 30, 20}));
}

TEST(Bitmap, SettingTheSameSizeKeepsThePicture) {
  TBitmap bitmap(8, 8);
  FillPaper(bitmap);
  bitmap.SetWidth(8);
  bitmap.SetSize(8, 8);
  EXPECT_EQ(bitmap.Pixel(3, 3), kPaper);
  EXPECT_TRUE(bitmap.TakeDirty().Empty());
}

TEST(Bitmap, NegativeSizesGiveAnEmptyBitmap) {
  TBitmap bitmap(-4, 10);
  EXPECT_EQ(bitmap.Width(), 0);
  bitmap.SetSize(5, -1);
  EXPECT_EQ(bitmap.Height(), 0);
  bitmap.Canvas().Rectangle(0, 0, 5, 5);
  EXPECT_TRUE(bitmap.TakeDirty().Empty());
}

std::string Describe(const TRegion& region) {
  std::string text;
  for (const TRect& box : region.Boxes()) text += Describe(box);
  return text;
}

// Drawings that touch or overlap make one box; apart, they stay apart.
TEST(Bitmap, DirtyRegionIsWhatChangedSinceTheLastTake) {
  TBitmap bitmap(50, 40);
  FillPaper(bitmap);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Rectangle(2, 3, 6, 8);
  canvas.Rectangle(4, 4, 10, 6);  // reaches out on the right only
  EXPECT_EQ(Describe(bitmap.TakeDirty()), Describe(TRect{2, 3, 10, 8}));
  canvas.Rectangle(2, 3, 6, 8);
  canvas.Ellipse(30, 20, 40, 26);
  canvas.Rectangle(3, 4, 5, 6);  // inside what is already dirty
  EXPECT_EQ(Describe(bitmap.TakeDirty()), Describe(TRect{2, 3, 6, 8}) + Describe(TRect{30, 20, 40, 26}));
  EXPECT_TRUE(bitmap.TakeDirty().Empty());

  canvas.Rectangle(-k2To32, 5, -k2To32 + 4, 9);  // off the bitmap: nothing changes
  canvas.Ellipse(100, 100, 110, 110);
  EXPECT_TRUE(bitmap.TakeDirty().Empty());

  TCanvas view(bitmap, 10, 10, 5, 5);
  view.Rectangle(-3, -3, 3, 3);
  view.Ellipse(0, 4, 40, 6);  // a flat one: its two rows run the full width
  EXPECT_EQ(Describe(bitmap.TakeDirty().Bounds()), Describe({10, 10, 15, 15}));

  bitmap.MarkDirty({-10, -10, 100, 3});  // cut to the bitmap
  EXPECT_EQ(Describe(bitmap.TakeDirty().Bounds()), Describe({0, 0, 50, 3}));
}

// ---------------------------------------------------------------------------
// Kept pictures: a bitmap cleared whole by its own canvas keeps what follows
// as drawings and draws them onto another bitmap only where they changed.

// One drawing of a frame, as the game's drawing code asks for it.
struct TFrameDrawing {
  enum Kind { Rectangle, Ellipse, Text } kind;
  std::int64_t x1, y1, x2, y2;  // a text at (x1, y1)
  TColor pen, brush;
  int size;
  std::string text;
};

// Frames like the game's: a clear, then drawings; most frames are the last
// one with one drawing moved (as the ball moves), recoloured (a flipped
// planet), added or taken away (a caption), some are the last one again
// (the title), some are new altogether (another state).
class TFrameMaker {
 public:
  TFrameMaker(int width, int height) : width_(width), height_(height) {}

  const std::vector<TFrameDrawing>& Next() {
    const int what = Pick(20);
    if (frame_.empty() || what == 0) {
      frame_.clear();
      for (int n = 1 + Pick(12); n > 0; --n) frame_.push_back(Make());
    } else if (what <= 3) {
      // the same picture again
    } else if (what <= 12) {
      TFrameDrawing& d = frame_[Index()];
      const int dx = Pick(9) - 4, dy = Pick(9) - 4;
      d.x1 += dx, d.x2 += dx, d.y1 += dy, d.y2 += dy;
    } else if (what <= 15) {
      frame_[Index()].pen = Colour();
    } else if (what <= 17) {
      frame_.insert(frame_.begin() + Pick(static_cast<int>(frame_.size()) + 1), Make());
    } else {
      frame_.erase(frame_.begin() + Index());
    }
    return frame_;
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  int Index() { return Pick(static_cast<int>(frame_.size())); }
  TColor Colour() {
    const TColor colours[] = {clRed, clLime, clBlue, clWhite, clAqua, clYellow, clGray, clBlack};
    return colours[Pick(8)];
  }
  TFrameDrawing Make() {
    const char* texts[] = {"Stage1", "Kelvaro", "Ready?", "ご意見、ご感想は↓"};
    const int sizes[] = {10, 15, 30};
    TFrameDrawing d{static_cast<TFrameDrawing::Kind>(Pick(3)),
                    Pick(width_ + 60) - 30,
                    Pick(height_ + 60) - 30,
                    0,
                    0,
                    Colour(),
                    Colour(),
                    sizes[Pick(3)],
                    texts[Pick(4)]};
    d.x2 = d.x1 + Pick(50) - 10;
    d.y2 = d.y1 + Pick(50) - 10;
    if (Pick(40) == 0) {  // a body a stage file put billions of pixels out, reaching in
      d.x1 -= k2To32;
      d.y2 += k2To32;
    }
    return d;
  }

  std::mt19937 random_{20240611};
  int width_, height_;
  std::vector<TFrameDrawing> frame_;
};

// A frame drawn through `canvas`: the clear of the whole of `width` x `height`, then its drawings.
void DrawFrame(TCanvas& canvas, int width, int height, const std::vector<TFrameDrawing>& frame) {
  canvas.Pen.Color = canvas.Brush.Color = clBlack;
  canvas.Rectangle(0, 0, width, height);
  for (const TFrameDrawing& d : frame) {
    canvas.Pen.Color = d.pen;
    canvas.Brush.Color = d.brush;
    canvas.Font.Color = d.pen;
    canvas.Font.Size = d.size;
    if (d.kind == TFrameDrawing::Rectangle) canvas.Rectangle(d.x1, d.y1, d.x2, d.y2);
    if (d.kind == TFrameDrawing::Ellipse) canvas.Ellipse(d.x1, d.y1, d.x2, d.y2);
    if (d.kind == TFrameDrawing::Text) canvas.TextOut(static_cast<int>(d.x1), static_cast<int>(d.y1), d.text);
  }
}

// The top-left width x height pixels of a bitmap, all of it by default.
std::vector<TColor> PixelsOf(const TBitmap& bitmap, int width = -1, int height = -1) {
  std::vector<TColor> pixels;
  for (int y = 0; y < (height < 0 ? bitmap.Height() : height); ++y) {
    for (int x = 0; x < (width < 0 ? bitmap.Width() : width); ++x) pixels.push_back(bitmap.Pixel(x, y));
  }
  return pixels;
}

// The frame's copy as the game makes it, a buffer larger than what shows
// drawn through a view canvas onto a client area (here kept in RGB, as a
// screen keeps it), against the same drawings drawn pixel by pixel into a
// buffer that keeps nothing and copied whole. Every frame the client areas
// are the same, the dirty region holds every pixel that changed, and a
// frame whose picture did not change marks nothing. Now and then something
// else draws on the client area (an exposure), or the buffer's pixels are
// read, and the frames go on as before.
TEST(KeptPicture, DrawsOntoAnotherBitmapExactlyWhatAPlainCopyWould) {
  constexpr int kWidth = 120, kHeight = 100;
  std::vector<TColor> memory(150 * 130, SwapRedBlue(kPaper));  // paper, as an RGB screen keeps it
  TBitmap client, reference(150, 130), buffer(kWidth, kHeight), plain(kWidth + 1, kHeight + 1);
  client.UseExternalPixels(memory.data(), 150, 130, 150, TPixelOrder::RGB);
  FillPaper(reference);
  TCanvas view(client, 10, 15, 100, 90), referenceView(reference, 10, 15, 100, 90);
  TCanvas plainCanvas(plain, 0, 0, kWidth, kHeight);  // covers less than its bitmap, so it keeps nothing
  TFrameMaker maker(kWidth, kHeight);
  int unchanged = 0, partly = 0;
  for (int frame = 0; frame < 600; ++frame) {
    SCOPED_TRACE(frame);
    const std::vector<TFrameDrawing>& drawings = maker.Next();
    const std::vector<TColor> before = PixelsOf(client);
    client.TakeDirty();
    DrawFrame(buffer.Canvas(), kWidth, kHeight, drawings);
    view.Draw(0, 0, buffer);
    DrawFrame(plainCanvas, kWidth, kHeight, drawings);
    referenceView.Draw(0, 0, plain);
    const std::vector<TColor> after = PixelsOf(client);
    ASSERT_EQ(after, PixelsOf(reference));
    const TRegion dirty = client.TakeDirty();
    for (int i = 0; i < 150 * 130; ++i) {
      if (before[i] != after[i]) {
        ASSERT_TRUE(dirty.Contains({i % 150, i / 150, i % 150 + 1, i / 150 + 1})) << i;
      }
    }
    unchanged += dirty.Empty();
    partly += !dirty.Empty() && !dirty.Contains({10, 15, 110, 105});
    if (frame % 37 == 5) {  // an exposure: the client area painted over in part
      client.Canvas().Pen.Color = client.Canvas().Brush.Color = reference.Canvas().Pen.Color =
          reference.Canvas().Brush.Color = kPaper;
      client.Canvas().Rectangle(frame % 50, 20, 90, 60);
      reference.Canvas().Rectangle(frame % 50, 20, 90, 60);
    }
    if (frame % 53 == 7) {
      ASSERT_EQ(PixelsOf(buffer), PixelsOf(plain, kWidth, kHeight)) << "the buffer's own pixels, when read";
    }
  }
  EXPECT_GT(unchanged, 50) << "frames that changed nothing";
  EXPECT_GT(partly, 100) << "frames that changed only a part";
}

}  // namespace
