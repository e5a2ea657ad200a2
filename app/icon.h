// The window icon's two pictures as bitmaps, made from the rows of
// icon_pictures.h.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/icon_pictures.h"
#include "platform/graphics.h"

namespace icon {

// Fills the bitmap from square rows of palette letters, resizing it to fit.
// Raises std::invalid_argument for a row of the wrong length.
template <std::size_t N>
void FillIcon(TBitmap& bitmap, const std::array<std::string_view, N>& rows) {
  bitmap.SetSize(static_cast<int>(N), static_cast<int>(N));
  for (std::size_t y = 0; y < N; ++y) {
    if (rows[y].size() != N)
      throw std::invalid_argument("icon: row " + std::to_string(y) + " is not " + std::to_string(N) + " letters long");
    TColor* line = bitmap.Scanline(static_cast<int>(y));
    for (std::size_t x = 0; x < N; ++x) line[x] = ColourOf(rows[y][x]);
  }
}

// One picture built from its rows when it is first asked for.
struct TIconPicture {
  TBitmap bitmap;
  template <std::size_t N>
  explicit TIconPicture(const std::array<std::string_view, N>& rows) {
    FillIcon(bitmap, rows);
  }
};

// The two pictures, made on first use and kept for the program's life; the
// game form's constructor gives them to the window description.
inline const TBitmap& Icon32() {
  static const TIconPicture picture(Rows32);
  return picture.bitmap;
}

inline const TBitmap& Icon16() {
  static const TIconPicture picture(Rows16);
  return picture.bitmap;
}

// The picture that an icon of `size` pixels is scaled up from (PictureSide).
// Raises std::invalid_argument for a size that neither picture divides.
inline const TBitmap& PictureFor(int size) {
  switch (PictureSide(size)) {
    case 32: return Icon32();
    case 16: return Icon16();
    default: throw std::invalid_argument("icon: no picture divides " + std::to_string(size) + " pixels");
  }
}

}  // namespace icon
