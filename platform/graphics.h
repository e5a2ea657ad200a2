// Drawing surface of the game: bitmaps in memory and the canvas that draws on
// them. Pixels hold the game's colours as 0x00BBGGRR. No SDL, FreeType or
// fontconfig type appears here, so game code can include it freely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

using TColor = std::uint32_t;  // 0x00BBGGRR: 0x0000FF is red, 0xFF0000 blue

constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clGray = 0xAAAAAA;     // the crash screen's bars
constexpr TColor clBtnFace = 0xF0F0F0;  // the window colour

// A box of pixels, right and bottom edges excluded. 64-bit so that a body
// far outside the field (centre and radius both near the 32-bit limits)
// still yields its real box.
struct TRect {
  std::int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
  int cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

class TBitmap;

// How a bitmap's 32-bit pixels hold a colour. BGR is TColor itself,
// 0x00BBGGRR, the order of every bitmap the game makes; RGB, 0x00RRGGBB, is
// what most screens read, so the window's client area may be kept in it.
enum class TPixelOrder { BGR, RGB };

// A colour between the two orders; the same swap goes either way.
constexpr TColor SwapRedBlue(TColor colour) {
  return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// Copies count pixels from one order to another, converting each when the
// orders differ. The window backend copies rows of the client area with it.
void CopyPixels(TColor* to, TPixelOrder toOrder, const TColor* from, TPixelOrder fromOrder, std::size_t count);

struct TPen {
  TColor Color = clBlack;  // always 1 pixel wide, solid, copy mode
};

struct TBrush {
  TColor Color = clWhite;  // always a solid fill
};

struct TFont {
  TColor Color = clBlack;
  int Size = 9;  // points; pixel height = Size * 96 / 72, halves away from zero
};

// A canvas draws on one bitmap with its origin at (OriginX, OriginY) of the
// bitmap and clips everything to a box of ClipWidth x ClipHeight pixels from
// that origin (and to the bitmap itself). A bitmap's own canvas has origin
// (0, 0) and clips to the bitmap; the paint box's canvas is a view onto the
// window's client area.
class TCanvas {
 public:
  TCanvas(TBitmap& target, int originX, int originY, int clipWidth, int clipHeight);

  TPen Pen;
  TBrush Brush;
  TFont Font;

  // Pixels x1 <= x < x2, y1 <= y < y2: outermost ring in the pen colour,
  // inside in the brush colour. An inverted box is normalised first; a box
  // of zero width or height draws nothing.
  void Rectangle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  // The ellipse inscribed in the same box: one-pixel pen outline, brush inside.
  void Ellipse(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  // Fills the text's cell box (advance width x ascent + descent) with the
  // brush colour, then draws the UTF-8 text in the font colour.
  void TextOut(int x, int y, std::string_view utf8);
  // The cell box TextOut would fill for this text in the current font.
  TSize TextExtent(std::string_view utf8);
  // Copies the whole bitmap unscaled with its top-left corner at (x, y).
  void Draw(int x, int y, const TBitmap& source);


 private:
  TBitmap* target_;
  int originX_, originY_, clipWidth_, clipHeight_;
  friend class TCanvasAccess;  // lets the text code reach the clip box
};

// An off-screen picture: Width x Height pixels, row-major, in its own memory,
// or a view of memory that a window system reads (see UseExternalPixels).
// Every drawing on it widens its dirty box, which the window backend reads
// to update only what changed on screen.
class TBitmap {
 public:
  TBitmap();
  TBitmap(int width, int height);
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Resizing keeps no pixels; a new bitmap is black.
  void SetWidth(int width);
  void SetHeight(int height);
  void SetSize(int width, int height);

  // The colour of a pixel, whatever order the bitmap keeps it in.
  TColor Pixel(int x, int y) const { return Colour(Scanline(y)[x]); }
  // A row of stored pixels (in Order()); rows lie Stride() pixels apart.
  TColor* Scanline(int y) { return base_ + static_cast<std::size_t>(y) * stride_; }
  const TColor* Scanline(int y) const { return base_ + static_cast<std::size_t>(y) * stride_; }
  int Stride() const { return stride_; }
  TPixelOrder Order() const { return order_; }
  // A colour as this bitmap stores it, and back.
  TColor Stored(TColor colour) const { return order_ == TPixelOrder::BGR ? colour : SwapRedBlue(colour); }
  TColor Colour(TColor stored) const { return Stored(stored); }

  // Called by a window backend on the window's client area: from now on the
  // bitmap draws straight into the width x height pixels at `pixels`, rows
  // `stride` pixels apart, kept in `order`, which the window system reads.
  // Nothing is copied: the memory keeps what it holds, and all of it is
  // marked dirty. The memory must outlive the bitmap or the next call; a
  // later resize goes back to memory of its own.
  void UseExternalPixels(TColor* pixels, int width, int height, int stride, TPixelOrder order);

  TCanvas& Canvas() { return canvas_; }

  void MarkDirty(const TRect& box);  // box in bitmap pixels, already clipped
  TRect TakeDirty();                 // the union since the last call; empties it

 private:
  int width_ = 0, height_ = 0, stride_ = 0;
  std::vector<TColor> pixels_;  // the own memory; empty while external
  TColor* base_ = nullptr;      // the first row, own or external
  TPixelOrder order_ = TPixelOrder::BGR;
  TCanvas canvas_;
  TRect dirty_;
};
