// Bitmaps in memory and the canvas operations that draw on them: rectangles,
// ellipses and bitmap copies; the drawings a bitmap keeps as its picture and
// draws again where they changed. Text is drawn by text.cpp.
//
// Every operation first cuts its box down to the part of the canvas that is
// visible on the bitmap and then touches only those pixels, so a body whose
// box lies millions of pixels off the field costs nothing and nothing
// overflows, whatever the 64-bit coordinates are.
#include "platform/graphics.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "platform/canvas_text.h"

namespace {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

typedef TColor TColor4 __attribute__((vector_size(16)));  // four pixels, one store

inline void StoreFour(TColor* pixels, TColor4 four) { std::memcpy(pixels, &four, sizeof four); }

// Fills a run of at most 16 pixels with no loop: up to four stores of four
// pixels that overlap as the length needs, or single pixels below four.
inline void FillShortRun(TColor* pixels, std::size_t count, TColor colour) {
  if (count < 4) {
    if (count > 0) pixels[0] = pixels[count / 2] = pixels[count - 1] = colour;
    return;
  }
  const TColor4 four = {colour, colour, colour, colour};
  const std::size_t half = count >= 8 ? 4 : 0;
  StoreFour(pixels, four);
  StoreFour(pixels + half, four);
  StoreFour(pixels + count - 4 - half, four);
  StoreFour(pixels + count - 4, four);
}

// Fills count pixels with one colour. A plain fill loop is not vectorised at
// the build's -O2 and runs several times slower than memset, so runs go four
// pixels to a store, and long black runs (every frame's clear) are a memset.
void FillPixels(TColor* pixels, std::size_t count, TColor colour) {
  if (count <= 16) {
    FillShortRun(pixels, count, colour);
    return;
  }
  if (colour == clBlack && count >= 64) {
    std::memset(pixels, 0, count * sizeof(TColor));
    return;
  }
  const TColor4 four = {colour, colour, colour, colour};
  for (std::size_t i = 0; i + 4 < count; i += 4) StoreFour(pixels + i, four);
  StoreFour(pixels + count - 4, four);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KELVARO_WIDE_SWAP 1
typedef TColor TColor8 __attribute__((vector_size(32)));

// Eight pixels a step where the processor has AVX2: the frame's copy then
// costs about a third less (measured on 400 rows of 400 pixels). Returns the
// pixels it left, fewer than eight.
__attribute__((target("avx2"))) std::size_t CopySwappingRedBlueWide(TColor* to, const TColor* from, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    TColor8 eight;
    std::memcpy(&eight, from + i, sizeof eight);
    eight = ((eight & 0xFFu) << 16) | (eight & 0xFF00u) | ((eight >> 16) & 0xFFu);
    std::memcpy(to + i, &eight, sizeof eight);
  }
  return i;
}
#endif

// Copies count pixels between the two pixel orders, red and blue swapped,
// several pixels to a step: a plain loop is not vectorised at the build's
// -O2, and this is the copy of every frame to a screen that reads RGB.
void CopySwappingRedBlue(TColor* to, const TColor* from, std::size_t count) {
  std::size_t i = 0;
#ifdef KELVARO_WIDE_SWAP
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) i = CopySwappingRedBlueWide(to, from, count);
#endif
  for (; i + 4 <= count; i += 4) {
    TColor4 four;
    std::memcpy(&four, from + i, sizeof four);
    StoreFour(to + i, ((four & 0xFFu) << 16) | (four & 0xFF00u) | ((four >> 16) & 0xFFu));
  }
  for (; i < count; ++i) to[i] = SwapRedBlue(from[i]);
}

}  // namespace

// The part of a canvas that lies on its bitmap, in canvas coordinates, with
// the helpers that fill it and report what changed. Built per call: cheap.
struct TVisibleArea {
  TBitmap& bitmap;
  std::int64_t originX, originY;
  TRect clip;  // canvas pixels that reach the bitmap; Right/Bottom excluded

  TVisibleArea(TBitmap& target, std::int64_t x0, std::int64_t y0, std::int64_t clipWidth, std::int64_t clipHeight)
      : bitmap(target), originX(x0), originY(y0) {
    clip.Left = std::max<std::int64_t>(0, -originX);
    clip.Top = std::max<std::int64_t>(0, -originY);
    clip.Right = std::min<std::int64_t>(clipWidth, target.Width() - originX);
    clip.Bottom = std::min<std::int64_t>(clipHeight, target.Height() - originY);
  }

  // The same area held to `box`, a box of bitmap pixels: kept drawings are
  // drawn again only there.
  TVisibleArea(TBitmap& target, std::int64_t x0, std::int64_t y0, const TRect& box)
      : TVisibleArea(target, x0, y0, INT64_MAX / 4, INT64_MAX / 4) {
    clip = {std::max(clip.Left, box.Left - originX), std::max(clip.Top, box.Top - originY),
            std::min(clip.Right, box.Right - originX), std::min(clip.Bottom, box.Bottom - originY)};
  }

  // The visible part in bitmap pixels.
  TRect BitmapClip() const {
    return {clip.Left + originX, clip.Top + originY, clip.Right + originX, clip.Bottom + originY};
  }

  // The bitmap row of visible canvas row y.
  TColor* Row(std::int64_t y) const { return bitmap.Scanline(static_cast<int>(y + originY)); }
  std::int64_t Column(std::int64_t x) const { return x + originX; }

  // Fills canvas pixels left..right (both included) of a visible row, cut to
  // the clip box; the row pointer comes from Row().
  void Fill(TColor* row, Int128 left, Int128 right, TColor colour) const {
    const Int128 from = std::max<Int128>(left, clip.Left);
    const Int128 to = std::min<Int128>(right, clip.Right - 1);
    if (from <= to) {
      FillPixels(row + Column(static_cast<std::int64_t>(from)), static_cast<std::size_t>(to - from + 1), colour);
    }
  }

  // Marks a box of canvas pixels, already inside the clip box, as changed.
  void MarkDirty(const TRect& canvasBox) const {
    bitmap.MarkDirty(
        {canvasBox.Left + originX, canvasBox.Top + originY, canvasBox.Right + originX, canvasBox.Bottom + originY});
  }
};

namespace {

// Windows draws a box given corner to corner in either order the same way.
void NormaliseBox(std::int64_t& x1, std::int64_t& y1, std::int64_t& x2, std::int64_t& y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
}

// Whether a normalised box covers no visible pixel: zero width or height,
// or wholly outside the clip box.
bool MissesClip(const TRect& clip, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  return clip.Empty() || x1 == x2 || y1 == y2 || x2 <= clip.Left || x1 >= clip.Right || y2 <= clip.Top ||
         y1 >= clip.Bottom;
}

// One column segment of a rectangle's rows, already cut to the clip box:
// canvas columns from..to (both included), empty when from > to.
struct TSegment {
  std::int64_t from, to;
  TColor colour;
};

TSegment CutSegment(const TVisibleArea& area, std::int64_t from, std::int64_t to, TColor colour) {
  return {std::max(from, area.clip.Left), std::min(to, area.clip.Right - 1), colour};
}

void FillSegment(const TVisibleArea& area, TColor* row, const TSegment& segment) {
  if (segment.from <= segment.to) {
    FillPixels(row + area.Column(segment.from), static_cast<std::size_t>(segment.to - segment.from + 1),
               segment.colour);
  }
}

}  // namespace

void CopyPixels(TColor* to, TPixelOrder toOrder, const TColor* from, TPixelOrder fromOrder, std::size_t count) {
  if (toOrder == fromOrder) {
    std::memmove(to, from, count * sizeof(TColor));
  } else {
    CopySwappingRedBlue(to, from, count);
  }
}

// ---------------------------------------------------------------------------
// TRegion

namespace {

TRect Union(const TRect& a, const TRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

bool Touch(const TRect& a, const TRect& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

Int128 Area(const TRect& box) { return Int128{box.Right - box.Left} * (box.Bottom - box.Top); }

}  // namespace

bool TRegion::Contains(const TRect& box) const {
  for (int i = 0; i < count_; ++i) {
    const TRect& b = boxes_[i];
    if (box.Left >= b.Left && box.Top >= b.Top && box.Right <= b.Right && box.Bottom <= b.Bottom) return true;
  }
  return false;
}

TRect TRegion::Bounds() const {
  if (count_ == 0) return {};
  TRect bounds = boxes_[0];
  for (int i = 1; i < count_; ++i) bounds = Union(bounds, boxes_[i]);
  return bounds;
}

void TRegion::Remove(int index) { boxes_[index] = boxes_[--count_]; }

// The new box takes in every box it touches, and, while the region is full,
// the one whose union with it adds the least area; what it took in may make
// it touch others, so it looks again.
void TRegion::Add(const TRect& box) {
  if (box.Empty() || Contains(box)) return;
  TRect merged = box;
  for (;;) {
    int take = -1;
    for (int i = 0; i < count_ && take < 0; ++i) {
      if (Touch(boxes_[i], merged)) take = i;
    }
    if (take < 0 && count_ < kMostBoxes) break;
    if (take < 0) {
      Int128 least = 0;
      for (int i = 0; i < count_; ++i) {
        const Int128 added = Area(Union(boxes_[i], merged)) - Area(boxes_[i]) - Area(merged);
        if (take < 0 || added < least) take = i, least = added;
      }
    }
    merged = Union(merged, boxes_[take]);
    Remove(take);
  }
  boxes_[count_++] = merged;
}

// ---------------------------------------------------------------------------
// Rectangles

namespace {

// The pixels of a rectangle that shows whole: w x h from its top-left
// pixel, rows stride pixels apart. The top and bottom rows are pen from end
// to end, the rows between pen, brush, pen. In one colour (as in every
// frame's clear) rows that span the whole bitmap lie end to end and are
// filled at once.
__attribute__((noinline)) void FillWholeRectangle(TColor* first, std::size_t stride, std::size_t w, std::size_t h,
                                                  TColor pen, TColor brush) {
  if (pen == brush && w == stride) {
    FillPixels(first, w * h, pen);
    return;
  }
  TColor* last = first + (h - 1) * stride;
  FillPixels(first, w, pen);
  for (TColor* row = first + stride; row < last; row += stride) {
    row[0] = pen;
    FillPixels(row + 1, w - 2, brush);
    row[w - 1] = pen;
  }
  FillPixels(last, w, pen);  // the top row again when h is 1
}

// The same for a rectangle at most 16 pixels wide, such as the crash
// screen's 10-pixel bars: every row is a few stores, kept inline.
inline __attribute__((always_inline)) void FillNarrowRectangle(TColor* first, std::size_t stride, std::size_t w,
                                                               std::size_t h, TColor pen, TColor brush) {
  if (h <= 4 && w >= 2) {
    // At most four rows (the crash screen's bars, of random height): rows 1
    // and 2 are written as middle rows, or, where the box has fewer rows, as
    // its last row again, which the top and bottom rows written after them
    // then put right. No branch depends on the height, which a processor
    // would mispredict more often than not.
    const std::size_t last = h - 1;
    for (TColor* middle :
         {first + std::min<std::size_t>(1, last) * stride, first + std::min<std::size_t>(2, last) * stride}) {
      middle[0] = pen;
      FillShortRun(middle + 1, w - 2, brush);
      middle[w - 1] = pen;
    }
    FillShortRun(first, w, pen);
    FillShortRun(first + last * stride, w, pen);
    return;
  }
  TColor* last = first + (h - 1) * stride;
  FillShortRun(first, w, pen);
  const std::size_t inner = w >= 2 ? w - 2 : 0;
  for (TColor* row = first + stride; row < last; row += stride) {
    row[0] = pen;
    FillShortRun(row + 1, inner, brush);
    row[w - 1] = pen;
  }
  FillShortRun(last, w, pen);  // the top row again when h is 1
}

// A rectangle that is cut by the clip box, or misses it. Its edges further
// out than one pixel beyond the clip box change nothing that shows; pulling
// them in keeps every later sum small, however far out they were.
__attribute__((noinline)) void FillCutRectangle(const TVisibleArea area, std::int64_t x1, std::int64_t y1,
                                                std::int64_t x2, std::int64_t y2, TColor pen, TColor brush) {
  const TRect& clip = area.clip;
  if (MissesClip(clip, x1, y1, x2, y2)) return;
  x1 = std::max(x1, clip.Left - 1);
  y1 = std::max(y1, clip.Top - 1);
  x2 = std::min(x2, clip.Right + 1);
  y2 = std::min(y2, clip.Bottom + 1);
  const std::int64_t top = std::max(y1, clip.Top), bottom = std::min(y2 - 1, clip.Bottom - 1);
  const TSegment fullRow = CutSegment(area, x1, x2 - 1, pen);
  const TSegment leftEdge = CutSegment(area, x1, x1, pen);
  const TSegment inside = CutSegment(area, x1 + 1, x2 - 2, brush);
  const TSegment rightEdge = CutSegment(area, std::max(x1 + 1, x2 - 1), x2 - 1, pen);
  for (std::int64_t y = top; y <= bottom; ++y) {
    TColor* row = area.Row(y);
    if (y == y1 || y == y2 - 1) {
      FillSegment(area, row, fullRow);
    } else {
      FillSegment(area, row, leftEdge);
      FillSegment(area, row, inside);
      FillSegment(area, row, rightEdge);
    }
  }
  area.MarkDirty({fullRow.from, top, fullRow.to + 1, bottom + 1});
}

// A normalised rectangle on an area: the short way when it shows whole, a
// few comparisons, the fills and the dirty box; anything cut by the clip box
// goes the long way.
void RectangleOn(const TVisibleArea& area, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                 TColor pen, TColor brush) {
  const TRect& clip = area.clip;
  const bool whole = (x1 >= clip.Left) & (y1 >= clip.Top) & (x2 <= clip.Right) & (y2 <= clip.Bottom);
  if (!whole) {
    FillCutRectangle(area, x1, y1, x2, y2, pen, brush);
    return;
  }
  TColor* first = area.Row(y1) + area.Column(x1);
  const auto w = static_cast<std::size_t>(x2 - x1), h = static_cast<std::size_t>(y2 - y1);
  const auto stride = static_cast<std::size_t>(area.bitmap.Stride());
  if (w <= 16) {
    FillNarrowRectangle(first, stride, w, h, pen, brush);
  } else {
    FillWholeRectangle(first, stride, w, h, pen, brush);
  }
  area.MarkDirty({x1, y1, x2, y2});
}

}  // namespace

// ---------------------------------------------------------------------------
// TCanvas: ellipses
//
// A pixel belongs to the ellipse inscribed in a w x h box when its centre
// lies inside the ellipse. Each row of the ellipse is then one span centred
// in the box; every row keeps at least its centre pixel(s) and the middle
// row(s) run the full width, so even a very flat ellipse touches all four
// sides of its box and its outline has no gaps. The outline is every pixel
// of the shape with a pixel left, right, above or below that is not in it.

namespace {

// Pixels left..right (both included) of one row in canvas columns, wide
// enough for boxes of any 64-bit size; empty when left > right.
struct TRowSpan {
  Int128 left, right;
};

constexpr Int128 kFarAway = Int128{1} << 100;
constexpr TRowSpan kNoSpan{kFarAway, -kFarAway};

// The largest k with k * k <= value, for value < 2^126.
std::uint64_t SquareRootFloor(UInt128 value) {
  auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(value)));
  while (UInt128{root} * root > value) --root;
  while (UInt128{root + 1} * (root + 1) <= value) ++root;
  return root;
}

// The inscribed ellipse of one box, asked for one row at a time.
class TEllipseRows {
 public:
  TEllipseRows(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
      : left_(x1),
        top_(y1),
        width_(static_cast<std::uint64_t>(x2) - static_cast<std::uint64_t>(x1)),
        height_(static_cast<std::uint64_t>(y2) - static_cast<std::uint64_t>(y1)),
        small_(UInt128{width_} * height_ < (UInt128{1} << 31)),
        exact_(UInt128{width_} * height_ < (UInt128{1} << 63)) {}

  TRowSpan Span(Int128 y) const {
    if (y < top_ || y >= top_ + Int128{height_}) return kNoSpan;
    // Distance of the row's centre line from the box's centre line, doubled
    // so that it is a whole number: even for odd heights, odd for even ones.
    const Int128 dy = 2 * (y - top_) + 1 - Int128{height_};
    const UInt128 distance = static_cast<UInt128>(dy < 0 ? -dy : dy);
    UInt128 half = distance <= 1 ? width_ - 1 : HalfWidth(distance);
    // Doubled column offsets from the centre have the parity of width - 1.
    if ((half & 1) != ((width_ - 1) & 1)) half = half == 0 ? 1 : half - 1;
    half = std::min<UInt128>(half, width_ - 1);
    const Int128 offset = static_cast<Int128>((UInt128{width_} - 1 - half) / 2);
    return {left_ + offset, left_ + Int128{width_} - 1 - offset};
  }

 private:
  // The largest doubled column offset k of a pixel centre inside the ellipse
  // on a row at doubled distance d: k^2 h^2 + d^2 w^2 <= w^2 h^2.
  UInt128 HalfWidth(UInt128 distance) const {
    if (small_) return SmallHalfWidth(static_cast<std::uint64_t>(distance));
    const UInt128 w = width_, h = height_;
    if (exact_) return SquareRootFloor((h * h - distance * distance) * (w * w) / (h * h));
    // Boxes wider than 2^31 both ways lie almost wholly off the field;
    // long double keeps the shape symmetric and nested there.
    const long double ratio = static_cast<long double>(distance) / static_cast<long double>(height_);
    const long double k = static_cast<long double>(width_) * std::sqrt(std::max(0.0L, 1.0L - ratio * ratio));
    return static_cast<UInt128>(std::min(k, static_cast<long double>(width_)));
  }

  // Every body of the game: w * h < 2^31, so (k + 1)^2 h^2 for any k <= w
  // fits 64 bits. A double square root guesses k, exact products settle it.
  std::uint64_t SmallHalfWidth(std::uint64_t distance) const {
    const std::uint64_t w = width_, hh = height_ * height_;
    const std::uint64_t limit = (hh - distance * distance) * (w * w);
    const double guess = static_cast<double>(w) * std::sqrt(static_cast<double>(hh - distance * distance)) /
                         static_cast<double>(height_);
    std::uint64_t k = std::min(static_cast<std::uint64_t>(guess), w);
    while (k > 0 && k * k * hh > limit) --k;
    while ((k + 1) * (k + 1) * hh <= limit) ++k;
    return k;
  }

  std::int64_t left_, top_;
  std::uint64_t width_, height_;
  bool small_, exact_;
};

// Draws one visible row of the ellipse: pen where the row ends or where the
// row above or below is shorter, brush in between.
void DrawEllipseRow(const TVisibleArea& area, std::int64_t y, const TRowSpan& above, const TRowSpan& row,
                    const TRowSpan& below, TColor pen, TColor brush) {
  const Int128 insideLeft = std::max({row.left + 1, above.left, below.left});
  const Int128 insideRight = std::min({row.right - 1, above.right, below.right});
  TColor* pixels = area.Row(y);
  if (insideLeft > insideRight) {
    area.Fill(pixels, row.left, row.right, pen);
    return;
  }
  area.Fill(pixels, row.left, insideLeft - 1, pen);
  area.Fill(pixels, insideLeft, insideRight, brush);
  area.Fill(pixels, insideRight + 1, row.right, pen);
}

// A normalised ellipse on an area. Works out only the rows that show, plus
// the one above and below each for the outline, so the cost follows the
// visible part, not the box.
void EllipseOn(const TVisibleArea& area, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2, TColor pen,
               TColor brush) {
  const TRect& clip = area.clip;
  if (MissesClip(clip, x1, y1, x2, y2)) return;
  const TEllipseRows ellipse(x1, y1, x2, y2);
  const std::int64_t top = std::max(y1, clip.Top), bottom = std::min(y2 - 1, clip.Bottom - 1);
  TRowSpan above = ellipse.Span(top - 1), row = ellipse.Span(top);
  TRect changed{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};  // the shown pixels' box
  for (std::int64_t y = top; y <= bottom; ++y) {
    const TRowSpan below = ellipse.Span(y + 1);
    DrawEllipseRow(area, y, above, row, below, pen, brush);
    const Int128 shownLeft = std::max<Int128>(row.left, clip.Left);
    const Int128 shownRight = std::min<Int128>(row.right + 1, clip.Right);
    if (shownLeft < shownRight) {
      changed = {std::min(changed.Left, static_cast<std::int64_t>(shownLeft)), std::min(changed.Top, y),
                 std::max(changed.Right, static_cast<std::int64_t>(shownRight)), y + 1};
    }
    above = row;
    row = below;
  }
  if (!changed.Empty()) area.MarkDirty(changed);
}

}  // namespace

// ---------------------------------------------------------------------------
// Kept drawings: a bitmap's picture as the list of what its canvas was asked
// to draw since it was last filled whole.

namespace {

enum class TDrawingKind : std::uint8_t { Fill, Rectangle, Ellipse, Text };

// One drawing as the canvas was asked for it, in 32 bytes: its normalised
// box in the bitmap's pixels (a text's place in x1, y1, and where its bytes
// lie in the list's text in x2, y2), its colours as the game gives them (a
// text's ink in pen), a text's font size. Made in place in its list, not
// copied there: the crash screen keeps three thousand a frame.
struct TDrawing {
  TDrawing() = default;
  TDrawing(TDrawingKind k, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, TColor p,
           TColor b, int fontSize = 0)
      : x1(left), y1(top), x2(right), y2(bottom), pen(p), brush(b), size(fontSize), kind(k) {}

  std::int32_t x1, y1, x2, y2;
  TColor pen, brush;
  int size;
  TDrawingKind kind;
};

// Whether a box can be kept as it is, in 32-bit coordinates.
bool FitsKept(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  constexpr std::int64_t lowest = INT32_MIN, highest = INT32_MAX;
  return x1 >= lowest && y1 >= lowest && x2 <= highest && y2 <= highest;
}

// Past this many drawings a bitmap stops keeping them and draws as usual:
// a frame draws a few dozen, the crash screen some 3,300.
constexpr std::size_t kMostKept = 16384;
// A text longer than this is drawn at once, never kept.
constexpr std::size_t kLongestKeptText = 4096;
// Past this many drawings that differ from the last picture shown, all of
// it is drawn again: the boxes would cover most of it anyway.
constexpr int kMostRedrawn = 8;
// A picture of more drawings than this (the crash screen's bars, new in
// every frame) is drawn whole and not kept to compare the next one with,
// so a bitmap never holds two lists of that size.
constexpr std::size_t kMostCompared = 1024;

}  // namespace

// The first `count` drawings of the blocks are the list. The blocks stay
// for the next frame's list, so keeping a frame allocates nothing once the
// list has grown to the frames' size; a list grows a block at a time, never
// copied, so growing never holds it twice.
struct TDrawingList {
  static constexpr std::size_t kBlock = 512;  // drawings a block: 16 KB

  std::vector<std::unique_ptr<TDrawing[]>> blocks;
  std::size_t count = 0;
  std::string text;

  void Clear() {
    count = 0;
    text.clear();
  }
  // Constructs the next drawing in place.
  template <class... TArguments>
  void Add(TArguments... arguments) {
    if (count == blocks.size() * kBlock) Grow();
    new (&blocks[count / kBlock][count % kBlock]) TDrawing(arguments...);
    ++count;
  }
  __attribute__((noinline)) void Grow() { blocks.push_back(std::make_unique<TDrawing[]>(kBlock)); }
  // Calls `visit` with each drawing, first to last.
  template <class TVisit>
  void ForEach(TVisit visit) const {
    for (std::size_t first = 0; first < count; first += kBlock) {
      const TDrawing* block = blocks[first / kBlock].get();
      for (std::size_t i = 0, n = std::min(kBlock, count - first); i < n; ++i) visit(block[i]);
    }
  }
  const TDrawing& operator[](std::size_t i) const { return blocks[i / kBlock][i % kBlock]; }
  std::string_view TextOf(const TDrawing& drawing) const {
    return {text.data() + drawing.x2, static_cast<std::size_t>(drawing.y2)};
  }
};

// The two lists a bitmap keeps its picture in, taking turns, so that the
// list it last drew onto another bitmap is still there to compare with.
struct TBitmap::TKept {
  TDrawingList lists[2];
  int current = 0;
  // Where this bitmap's picture was last drawn onto another: that bitmap,
  // the list's origin and the visible box there, and the other bitmap's
  // count of changes right after; `list` is -1 when there is nothing.
  struct TShown {
    std::uint64_t target = 0;
    std::int64_t x = 0, y = 0;
    TRect visible;
    std::uint64_t version = 0;
    int list = -1;
  } shown;

  TDrawingList& Now() { return lists[current]; }
};

namespace {

bool SameDrawing(const TDrawingList& a, const TDrawing& x, const TDrawingList& b, const TDrawing& y) {
  if (x.kind != y.kind || x.x1 != y.x1 || x.y1 != y.y1 || x.pen != y.pen || x.brush != y.brush || x.size != y.size) {
    return false;
  }
  if (x.kind == TDrawingKind::Text) return a.TextOf(x) == b.TextOf(y);
  return x.x2 == y.x2 && x.y2 == y.y2;
}

// Every pixel a drawing can touch lies in this box.
TRect DrawingBox(const TDrawingList& list, const TDrawing& drawing) {
  if (drawing.kind == TDrawingKind::Text)
    return TextCellBox(drawing.x1, drawing.y1, drawing.size, list.TextOf(drawing));
  return {drawing.x1, drawing.y1, drawing.x2, drawing.y2};
}

// A kept rectangle that shows whole goes straight to its pixels: the crash
// screen's bars are three thousand of these a frame. The box it lies in is
// already marked dirty.
inline void DrawKeptRectangle(const TVisibleArea& area, TColor* pixels, std::size_t stride, const TDrawing& d,
                              TColor pen, TColor brush) {
  const TRect& clip = area.clip;
  if ((d.x1 < clip.Left) | (d.y1 < clip.Top) | (d.x2 > clip.Right) | (d.y2 > clip.Bottom)) {
    FillCutRectangle(area, d.x1, d.y1, d.x2, d.y2, pen, brush);
    return;
  }
  TColor* first =
      pixels + static_cast<std::size_t>(d.y1 + area.originY) * stride + static_cast<std::size_t>(d.x1 + area.originX);
  const auto w = static_cast<std::size_t>(d.x2 - d.x1), h = static_cast<std::size_t>(d.y2 - d.y1);
  if (w <= 16) {
    FillNarrowRectangle(first, stride, w, h, pen, brush);
  } else {
    FillWholeRectangle(first, stride, w, h, pen, brush);
  }
}

// Draws the list's drawings onto `target` with the list's origin at (x, y)
// of the target, touching only the pixels inside `box` (target pixels). The
// list begins with its fill, so all of the box changes.
void DrawList(const TDrawingList& list, TBitmap& target, std::int64_t x, std::int64_t y, const TRect& box) {
  const TVisibleArea area(target, x, y, box);
  if (area.clip.Empty()) return;
  target.MarkDirty(area.BitmapClip());
  const auto stride = static_cast<std::size_t>(target.Stride());
  TColor* const pixels = target.Scanline(0);
  list.ForEach([&](const TDrawing& d) {
    const TColor pen = target.Stored(d.pen), brush = target.Stored(d.brush);
    switch (d.kind) {
      case TDrawingKind::Fill:
        RectangleOn(area, area.clip.Left, area.clip.Top, area.clip.Right, area.clip.Bottom, pen, pen);
        break;
      case TDrawingKind::Rectangle: DrawKeptRectangle(area, pixels, stride, d, pen, brush); break;
      case TDrawingKind::Ellipse: EllipseOn(area, d.x1, d.y1, d.x2, d.y2, pen, brush); break;
      case TDrawingKind::Text:
        DrawTextOn(target, area.BitmapClip(), x + d.x1, y + d.y1, d.size, d.pen, d.brush, list.TextOf(d));
        break;
    }
  });
}

// The boxes of drawings first to last of a list, cut to `bounds`.
void AddBoxes(const TDrawingList& list, std::size_t first, std::size_t last, const TRect& bounds, TRegion& changed) {
  for (std::size_t i = first; i < last; ++i) changed.Add(Intersection(DrawingBox(list, list[i]), bounds));
}

// Where two pictures may differ, in their own pixels cut to `bounds`. A
// pixel is the same in both where it meets the same drawings in the same
// order, so it can differ only inside the box of a drawing that one list
// has and the other has not at that place. Lists of one length are compared
// drawing by drawing; otherwise what lies between their common beginning
// and their common end differs (a caption that went, a planet more). False
// when they begin with another fill, or differ in too many drawings: then
// all of it differs.
bool ChangedBoxes(const TDrawingList& was, const TDrawingList& now, const TRect& bounds, TRegion& changed) {
  const std::size_t n = was.count, m = now.count;
  const auto same = [&](std::size_t i, std::size_t j) { return SameDrawing(was, was[i], now, now[j]); };
  if (n == 0 || m == 0 || !same(0, 0)) return false;
  if (n == m) {
    int differing = 0;
    for (std::size_t i = 1; i < n; ++i) {
      if (same(i, i)) continue;
      if (++differing > kMostRedrawn) return false;
      AddBoxes(was, i, i + 1, bounds, changed);
      AddBoxes(now, i, i + 1, bounds, changed);
    }
    return true;
  }
  std::size_t begin = 1, end = 0;  // drawings the same at the start, and at the end
  while (begin < std::min(n, m) && same(begin, begin)) ++begin;
  while (end < std::min(n, m) - begin && same(n - 1 - end, m - 1 - end)) ++end;
  if ((n - end - begin) + (m - end - begin) > 2 * kMostRedrawn) return false;
  AddBoxes(was, begin, n - end, bounds, changed);
  AddBoxes(now, begin, m - end, bounds, changed);
  return true;
}

std::atomic<std::uint64_t> bitmapsMade{0};

}  // namespace

// ---------------------------------------------------------------------------
// TBitmap

TBitmap::TBitmap() : id_(++bitmapsMade), canvas_(*this, 0, 0, INT_MAX, INT_MAX) {}

TBitmap::TBitmap(int width, int height) : TBitmap() { SetSize(width, height); }

TBitmap::~TBitmap() = default;

void TBitmap::SetWidth(int width) { SetSize(width, height_); }

void TBitmap::SetHeight(int height) { SetSize(width_, height); }

// Setting the size it already has keeps the picture; any real change starts
// from a black bitmap that is wholly dirty, so the screen takes all of it.
// The black is kept as a fill, so no memory is taken for the pixels until
// something reads them.
void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  stride_ = width;
  pixels_.clear();
  pixels_.shrink_to_fit();
  base_ = nullptr;
  external_ = nullptr;
  order_ = TPixelOrder::BGR;
  ++version_;
  dirty_ = {};
  if (kept_) kept_->shown = {};
  KeepFrom(clBlack);
}

void TBitmap::UseExternalPixels(TColor* pixels, int width, int height, int stride, TPixelOrder order) {
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  stride_ = std::max(stride, width_);
  base_ = external_ = pixels;
  order_ = order;
  keeping_ = nullptr;
  ++version_;
  if (kept_) kept_->shown = {};
  dirty_ = {};
  MarkDirty({0, 0, width_, height_});
}

// The list that was last drawn onto another bitmap is left alone, so the
// next such drawing can be compared with it.
void TBitmap::KeepFrom(TColor colour) {
  if (!kept_) kept_ = std::make_unique<TKept>();
  TKept& kept = *kept_;
  if (kept.current == kept.shown.list) kept.current ^= 1;
  TDrawingList& list = kept.Now();
  list.Clear();
  list.Add(TDrawingKind::Fill, 0, 0, width_, height_, colour, colour);
  keeping_ = &list;
  ++version_;
  MarkDirty({0, 0, width_, height_});
}

// Called through Realise by the first read or foreign drawing of a bitmap
// that keeps its picture: the pixels are made and the list drawn on them.
// The picture is what it was, so what is dirty stays as it was. Only
// mutable members and the pixel memory change.
void TBitmap::DrawKeptPicture() const {
  const TDrawingList& list = *keeping_;
  keeping_ = nullptr;
  const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  if (pixels_.size() != size) pixels_.resize(size);
  base_ = pixels_.data();
  const TRegion dirty = dirty_;
  DrawList(list, const_cast<TBitmap&>(*this), 0, 0, TRect{0, 0, width_, height_});
  dirty_ = dirty;
}

void ScaleUp(const TBitmap& source, int factor, TBitmap& scaled) {
  scaled.SetSize(source.Width() * factor, source.Height() * factor);
  for (int y = 0; y < scaled.Height(); ++y) {
    const TColor* from = source.Scanline(y / factor);
    TColor* to = scaled.Scanline(y);
    for (int x = 0; x < scaled.Width(); ++x) to[x] = from[x / factor];
  }
}

// Most drawings of a frame land inside the box that the frame's clear has
// already marked, so that case is the region's few comparisons and nothing
// more.
void TBitmap::MarkDirty(const TRect& box) { dirty_.Add(Intersection(box, TRect{0, 0, width_, height_})); }

TRegion TBitmap::TakeDirty() {
  const TRegion taken = dirty_;
  dirty_ = {};
  return taken;
}

// ---------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas(TBitmap& target, int originX, int originY, int clipWidth, int clipHeight)
    : target_(&target),
      originX_(originX),
      originY_(originY),
      clipWidth_(clipWidth),
      clipHeight_(clipHeight),
      own_(originX == 0 && originY == 0 && clipWidth == INT_MAX && clipHeight == INT_MAX) {}

TVisibleArea TCanvas::Area() const { return TVisibleArea(*target_, originX_, originY_, clipWidth_, clipHeight_); }

// A drawing is kept when the bitmap keeps its picture and this is its own
// canvas; otherwise the bitmap gets its pixels, to be drawn on.
TDrawingList* TCanvas::KeptList() {
  TDrawingList* list = target_->keeping_;
  if (list != nullptr && own_ && list->count < kMostKept) return list;
  target_->Realise();
  return nullptr;
}

// A rectangle that covers the whole bitmap in one colour (every frame's
// clear) starts the bitmap's picture afresh as that fill; it keeps what
// follows. The crash screen's three thousand bars are kept and drawn in
// one go when the frame is shown.
void TCanvas::Rectangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  if (x1 == x2 || y1 == y2) return;  // draws nothing: so is one crash-screen bar in five
  NormaliseBox(x1, y1, x2, y2);
  // The short way, taken by every bar of the crash screen: a rectangle in
  // two colours, wholly on the bitmap, kept as it is.
  TDrawingList* kept = target_->keeping_;
  if (kept != nullptr && own_ && Pen.Color != Brush.Color && kept->count < kMostKept && x1 >= 0 && y1 >= 0 &&
      x2 <= target_->Width() && y2 <= target_->Height()) {
    kept->Add(TDrawingKind::Rectangle, static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1),
              static_cast<std::int32_t>(x2), static_cast<std::int32_t>(y2), Pen.Color, Brush.Color);
    return;
  }
  RectangleTheLongWay(x1, y1, x2, y2);
}

// Any other rectangle: a clear, one kept with its edges pulled in, or one
// drawn at once.
void TCanvas::RectangleTheLongWay(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  if (own_ && Pen.Color == Brush.Color && x1 <= 0 && y1 <= 0 && x2 >= target_->Width() && y2 >= target_->Height() &&
      target_->OwnMemory()) {
    target_->KeepFrom(Pen.Color);
    return;
  }
  if (TDrawingList* list = KeptList()) {
    // Edges further out than one pixel beyond the bitmap change nothing that
    // shows, so any rectangle is kept in 32 bits.
    const std::int64_t left = -1, top = -1, right = std::int64_t{target_->Width()} + 1,
                       bottom = std::int64_t{target_->Height()} + 1;
    list->Add(TDrawingKind::Rectangle, static_cast<std::int32_t>(std::clamp(x1, left, right)),
              static_cast<std::int32_t>(std::clamp(y1, top, bottom)),
              static_cast<std::int32_t>(std::clamp(x2, left, right)),
              static_cast<std::int32_t>(std::clamp(y2, top, bottom)), Pen.Color, Brush.Color);
    return;
  }
  RectangleOn(Area(), x1, y1, x2, y2, target_->Stored(Pen.Color), target_->Stored(Brush.Color));
}

void TCanvas::Ellipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  NormaliseBox(x1, y1, x2, y2);
  if (x1 == x2 || y1 == y2) return;
  // An ellipse's shape depends on its whole box: one beyond 32 bits (a body
  // a stage file put billions of pixels away) is drawn at once instead.
  if (!FitsKept(x1, y1, x2, y2)) {
    target_->Realise();
  } else if (TDrawingList* list = KeptList()) {
    list->Add(TDrawingKind::Ellipse, static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y1),
              static_cast<std::int32_t>(x2), static_cast<std::int32_t>(y2), Pen.Color, Brush.Color);
    return;
  }
  EllipseOn(Area(), x1, y1, x2, y2, target_->Stored(Pen.Color), target_->Stored(Brush.Color));
}

void TCanvas::TextOut(int x, int y, std::string_view utf8) {
  if (utf8.size() > kLongestKeptText) {
    target_->Realise();
  } else if (TDrawingList* list = KeptList()) {
    list->Add(TDrawingKind::Text, x, y, static_cast<std::int32_t>(list->text.size()),
              static_cast<std::int32_t>(utf8.size()), Font.Color, Brush.Color, Font.Size);
    list->text.append(utf8);
    return;
  }
  DrawTextOn(*target_, Area().BitmapClip(), std::int64_t{originX_} + x, std::int64_t{originY_} + y, Font.Size,
             Font.Color, Brush.Color, utf8);
}

// Copies row by row; memmove when both have one order, because a bitmap may
// be drawn onto itself. Between orders each pixel is converted. A source
// that keeps its picture as drawings is drawn instead (DrawKept).
void TCanvas::Draw(int x, int y, const TBitmap& source) {
  target_->Realise();
  if (source.keeping_ != nullptr && &source != target_) {
    DrawKept(x, y, source);
    return;
  }
  const TVisibleArea area = Area();
  const TRect& clip = area.clip;
  const TRect box{std::max<std::int64_t>(x, clip.Left), std::max<std::int64_t>(y, clip.Top),
                  std::min<std::int64_t>(std::int64_t{x} + source.Width(), clip.Right),
                  std::min<std::int64_t>(std::int64_t{y} + source.Height(), clip.Bottom)};
  if (box.Empty()) return;
  const std::size_t rowBytes = static_cast<std::size_t>(box.Right - box.Left) * sizeof(TColor);
  // Drawn onto itself lower down, the rows must go bottom up so that no row
  // is overwritten before it is copied.
  const bool bottomUp = &source == target_ && box.Top + originY_ > box.Top - y;
  const std::int64_t rows = box.Bottom - box.Top;
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::int64_t canvasY = bottomUp ? box.Bottom - 1 - i : box.Top + i;
    const TColor* from = source.Scanline(static_cast<int>(canvasY - y)) + (box.Left - x);
    CopyPixels(area.Row(canvasY) + area.Column(box.Left), target_->Order(), from, source.Order(),
               rowBytes / sizeof(TColor));
  }
  area.MarkDirty(box);
}

// The source's drawings go straight onto this canvas's bitmap, in its pixel
// order. When the source was last drawn at this very place and nothing has
// changed this bitmap since, only where the two pictures differ is drawn
// again, and an unchanged picture draws nothing and marks nothing dirty.
void TCanvas::DrawKept(int x, int y, const TBitmap& source) {
  const TVisibleArea area = Area();
  const std::int64_t left = std::int64_t{originX_} + x, top = std::int64_t{originY_} + y;
  const TRect visible = Intersection(area.BitmapClip(), TRect{left, top, left + source.Width(), top + source.Height()});
  if (visible.Empty()) return;
  TBitmap::TKept& kept = *source.kept_;
  TBitmap::TKept::TShown& shown = kept.shown;
  const TDrawingList& now = *source.keeping_;
  TRegion changed;
  const bool same = shown.list >= 0 && shown.target == target_->id_ && shown.x == left && shown.y == top &&
                    shown.visible == visible && shown.version == target_->version_;
  const TRect bounds{visible.Left - left, visible.Top - top, visible.Right - left, visible.Bottom - top};
  if (same && ChangedBoxes(kept.lists[shown.list], now, bounds, changed)) {
    for (const TRect& box : changed.Boxes()) {
      DrawList(now, *target_, left, top, {box.Left + left, box.Top + top, box.Right + left, box.Bottom + top});
    }
  } else {
    DrawList(now, *target_, left, top, visible);
  }
  shown = {target_->id_, left, top, visible, target_->version_, now.count <= kMostCompared ? kept.current : -1};
}
