// Drawing surface of the game: bitmaps in memory and the canvas that draws on
// them. Pixels hold the game's colours as 0x00BBGGRR. No SDL, FreeType or
// fontconfig type appears here, so game code can include it freely.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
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

// The part two boxes share; empty when they share none.
inline TRect Intersection(const TRect& a, const TRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

struct TSize {
  int cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Where a bitmap changed: a few boxes of pixels. A box that touches or
// overlaps one already there is merged with it, and past kMostBoxes the
// two boxes whose union is smallest become one, so the boxes never overlap
// and never get many. The window backend puts exactly these on the screen.
class TRegion {
 public:
  static constexpr int kMostBoxes = 4;

  void Add(const TRect& box);  // an empty box adds nothing
  bool Empty() const { return count_ == 0; }
  bool Contains(const TRect& box) const;
  TRect Bounds() const;  // the smallest box around them all; {} when empty
  std::span<const TRect> Boxes() const { return {boxes_.data(), static_cast<std::size_t>(count_)}; }

 private:
  void Remove(int index);
  std::array<TRect, kMostBoxes> boxes_{};
  int count_ = 0;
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

struct TVisibleArea;
struct TDrawingList;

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
  // A source that keeps its picture as drawings (see TBitmap) is drawn
  // straight onto this canvas's bitmap, and only where its picture differs
  // from what it last put there.
  void Draw(int x, int y, const TBitmap& source);

 private:
  // The list a drawing is kept in, when the bitmap keeps its picture and
  // this is its own canvas; otherwise null, and the bitmap has its pixels.
  TDrawingList* KeptList();
  void RectangleTheLongWay(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
  void DrawKept(int x, int y, const TBitmap& source);
  TVisibleArea Area() const;

  TBitmap* target_;
  int originX_, originY_, clipWidth_, clipHeight_;
  bool own_;  // a bitmap's own canvas: from (0, 0), clipped only by the bitmap
};

// An off-screen picture: Width x Height pixels, row-major, in its own memory,
// or a view of memory that a window system reads (see UseExternalPixels).
// Every drawing on it widens its dirty region, which the window backend
// reads to update only what changed on screen.
//
// A bitmap in its own memory whose own canvas fills it whole in one colour
// (every frame's clear of the back buffer) keeps the drawings that follow as
// a list instead of drawing them: that list is its picture. Its pixels are
// made only when something reads them (Pixel, Scanline, or a canvas other
// than its own drawing on it), so memory for them may never be taken. Drawn
// onto another bitmap (the frame's copy onto the playfield), the list is
// drawn straight there, in that bitmap's pixel order, and compared with the
// list it put there last time: where nothing else drew there meanwhile,
// only the boxes of the drawings that differ are drawn again, and a picture
// that did not change draws nothing at all.
class TBitmap {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap();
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
  // Writing through it is a change like any drawing.
  TColor* Scanline(int y) {
    Realise();
    ++version_;
    return base_ + static_cast<std::size_t>(y) * stride_;
  }
  const TColor* Scanline(int y) const {
    Realise();
    return base_ + static_cast<std::size_t>(y) * stride_;
  }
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
  // later resize goes back to memory of its own. Such a bitmap never keeps
  // drawings: the window system reads its pixels.
  void UseExternalPixels(TColor* pixels, int width, int height, int stride, TPixelOrder order);

  TCanvas& Canvas() { return canvas_; }

  void MarkDirty(const TRect& box);  // box in bitmap pixels, cut to the bitmap here
  TRegion TakeDirty();               // the region since the last call; empties it

 private:
  friend class TCanvas;
  struct TKept;  // the drawing lists, graphics.cpp
  // Makes the pixels of a bitmap that keeps its picture as drawings: the
  // first read or foreign drawing does, and from then on it draws as usual.
  void Realise() const {
    if (keeping_) DrawKeptPicture();
  }
  void DrawKeptPicture() const;
  void KeepFrom(TColor colour);  // the picture is now `colour` everywhere, kept as a list
  bool OwnMemory() const { return external_ == nullptr; }

  int width_ = 0, height_ = 0, stride_ = 0;
  mutable std::vector<TColor> pixels_;  // the own memory, made when first needed
  mutable TColor* base_ = nullptr;      // the first row, own or external
  TColor* external_ = nullptr;          // the window system's memory, when it is that
  TPixelOrder order_ = TPixelOrder::BGR;
  mutable TDrawingList* keeping_ = nullptr;  // the kept list that is the picture, if any
  std::unique_ptr<TKept> kept_;
  std::uint64_t id_;                   // this bitmap among all, for what was drawn where
  mutable std::uint64_t version_ = 0;  // counts changes of the pixels
  TCanvas canvas_;
  mutable TRegion dirty_;  // mutable, as realising marks it
};

// Each pixel of `source` as a factor x factor block of `scaled`, which is
// resized to hold them. The error box at the desktop's scale and the desktop
// icons are made with it.
void ScaleUp(const TBitmap& source, int factor, TBitmap& scaled);
