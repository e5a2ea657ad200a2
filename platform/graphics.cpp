// Bitmaps in memory and the canvas operations that draw on them: rectangles,
// ellipses and bitmap copies. Text lives in text.cpp.
//
// Every operation first cuts its box down to the part of the canvas that is
// visible on the bitmap and then touches only those pixels, so a body whose
// box lies millions of pixels off the field costs nothing and nothing
// overflows, whatever the 64-bit coordinates are.
#include "platform/graphics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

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
__attribute__((target("avx2"))) std::size_t CopySwappingRedBlueWide(TColor* to, const TColor* from,
                                                                     std::size_t count) {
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

// The part of a canvas that lies on its bitmap, in canvas coordinates, with
// the helpers that fill it and report what changed. Built per call: cheap.
struct TVisibleArea {
  TBitmap& bitmap;
  std::int64_t originX, originY;
  TRect clip;  // canvas pixels that reach the bitmap; Right/Bottom excluded

  TVisibleArea(TBitmap& target, int x0, int y0, int clipWidth, int clipHeight)
      : bitmap(target), originX(x0), originY(y0) {
    clip.Left = std::max<std::int64_t>(0, -originX);
    clip.Top = std::max<std::int64_t>(0, -originY);
    clip.Right = std::min<std::int64_t>(clipWidth, target.Width() - originX);
    clip.Bottom = std::min<std::int64_t>(clipHeight, target.Height() - originY);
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
    bitmap.MarkDirty({canvasBox.Left + originX, canvasBox.Top + originY,
                      canvasBox.Right + originX, canvasBox.Bottom + originY});
  }
};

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

// Widens a bitmap's dirty box by a box, cut to the bitmap first.
__attribute__((noinline)) void WidenDirtyBox(TRect& dirty, const TRect& box, int width, int height) {
  const TRect cut{std::max<std::int64_t>(box.Left, 0), std::max<std::int64_t>(box.Top, 0),
                  std::min<std::int64_t>(box.Right, width), std::min<std::int64_t>(box.Bottom, height)};
  if (cut.Empty()) return;
  if (dirty.Empty()) {
    dirty = cut;
    return;
  }
  dirty = {std::min(dirty.Left, cut.Left), std::min(dirty.Top, cut.Top), std::max(dirty.Right, cut.Right),
           std::max(dirty.Bottom, cut.Bottom)};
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
// TBitmap

TBitmap::TBitmap() : canvas_(*this, 0, 0, INT_MAX, INT_MAX) {}

TBitmap::TBitmap(int width, int height) : TBitmap() { SetSize(width, height); }

void TBitmap::SetWidth(int width) { SetSize(width, height_); }

void TBitmap::SetHeight(int height) { SetSize(width_, height); }

// Setting the size it already has keeps the picture; any real change starts
// from a black bitmap that is wholly dirty, so the screen takes all of it.
void TBitmap::SetSize(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), clBlack);
  width_ = width;
  height_ = height;
  stride_ = width;
  base_ = pixels_.data();
  order_ = TPixelOrder::BGR;
  dirty_ = {};
  MarkDirty({0, 0, width_, height_});
}

void TBitmap::UseExternalPixels(TColor* pixels, int width, int height, int stride, TPixelOrder order) {
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  stride_ = std::max(stride, width_);
  base_ = pixels;
  order_ = order;
  dirty_ = {};
  MarkDirty({0, 0, width_, height_});
}

// Most drawings of a frame land inside the box that the frame's clear has
// already marked, so that case is a few comparisons and nothing more.
void TBitmap::MarkDirty(const TRect& box) {
  if (box.Left >= dirty_.Left && box.Top >= dirty_.Top && box.Right <= dirty_.Right && box.Bottom <= dirty_.Bottom) {
    return;  // nothing new (an empty box inside an empty one included)
  }
  WidenDirtyBox(dirty_, box, width_, height_);
}

TRect TBitmap::TakeDirty() {
  const TRect taken = dirty_;
  dirty_ = {};
  return taken;
}

// ---------------------------------------------------------------------------
// TCanvas: construction, rectangles and copies

TCanvas::TCanvas(TBitmap& target, int originX, int originY, int clipWidth, int clipHeight)
    : target_(&target), originX_(originX), originY_(originY), clipWidth_(clipWidth), clipHeight_(clipHeight) {}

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
inline void FillNarrowRectangle(TColor* first, std::size_t stride, std::size_t w, std::size_t h, TColor pen,
                                TColor brush) {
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

}  // namespace

// The crash screen draws over three thousand small bars a frame, each one
// wholly on the buffer, and the frame clear is one rectangle the size of the
// buffer. Both take the short way: a few comparisons, the fills, the dirty
// box; anything cut by the clip box goes the long way. Sending every
// rectangle the long way was measured at about 1.4 times the crash screen's
// frame and a row-by-row clear in every frame (scripts/bench): the short way
// keeps the crash screen well ahead of SDL's own fills and the real window's
// CPU near an empty SDL window's.
void TCanvas::Rectangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  if (x1 == x2 || y1 == y2) return;  // draws nothing: so is one crash-screen bar in five
  NormaliseBox(x1, y1, x2, y2);
  const std::int64_t width = target_->Width(), height = target_->Height();
  const bool whole = (x1 >= -std::int64_t{originX_}) & (x1 >= 0) & (y1 >= -std::int64_t{originY_}) & (y1 >= 0) &
                     (x2 <= width - originX_) & (x2 <= clipWidth_) & (y2 <= height - originY_) & (y2 <= clipHeight_);
  if (!whole) {
    FillCutRectangle(TVisibleArea(*target_, originX_, originY_, clipWidth_, clipHeight_), x1, y1, x2, y2,
                     target_->Stored(Pen.Color), target_->Stored(Brush.Color));
    return;
  }
  TColor* first = target_->Scanline(static_cast<int>(y1 + originY_)) + (x1 + originX_);
  const auto w = static_cast<std::size_t>(x2 - x1), h = static_cast<std::size_t>(y2 - y1);
  const auto stride = static_cast<std::size_t>(target_->Stride());
  if (w <= 16) {
    FillNarrowRectangle(first, stride, w, h, target_->Stored(Pen.Color), target_->Stored(Brush.Color));
  } else {
    FillWholeRectangle(first, stride, w, h, target_->Stored(Pen.Color), target_->Stored(Brush.Color));
  }
  target_->MarkDirty({x1 + originX_, y1 + originY_, x2 + originX_, y2 + originY_});
}

// Copies row by row; memmove when both have one order, because a bitmap may
// be drawn onto itself. Between orders each pixel is converted.
void TCanvas::Draw(int x, int y, const TBitmap& source) {
  const TVisibleArea area(*target_, originX_, originY_, clipWidth_, clipHeight_);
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

}  // namespace

// Works out only the rows that show, plus the one above and below each for
// the outline, so the cost follows the visible part, not the box.
void TCanvas::Ellipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  NormaliseBox(x1, y1, x2, y2);
  const TVisibleArea area(*target_, originX_, originY_, clipWidth_, clipHeight_);
  const TRect& clip = area.clip;
  if (MissesClip(clip, x1, y1, x2, y2)) return;
  const TEllipseRows ellipse(x1, y1, x2, y2);
  const TColor pen = target_->Stored(Pen.Color), brush = target_->Stored(Brush.Color);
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
