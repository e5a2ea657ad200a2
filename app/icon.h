// The window icon: a blue ball between a red and a green planet, in a 32 x 32
// and a 16 x 16 picture of the sixteen standard colours. The pictures are
// rows of palette letters, so they can be read and changed here.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/graphics.h"

namespace icon {

struct TPaletteEntry {
  char letter;
  TColor colour;  // 0x00BBGGRR
};

// The sixteen standard colours, one letter each.
inline constexpr std::array<TPaletteEntry, 16> Palette = {{
    {'.', 0x000000},  // black
    {'m', 0x000080},  // maroon: the red planet's rim
    {'g', 0x008000},  // green: the green planet's rim
    {'o', 0x008080},  // olive
    {'n', 0x800000},  // navy: the ball's rim
    {'p', 0x800080},  // purple
    {'t', 0x808000},  // teal
    {'s', 0xC0C0C0},  // silver: a star
    {'d', 0x808080},  // grey: a faint star
    {'R', 0x0000FF},  // red: the attracting planet
    {'G', 0x00FF00},  // lime: the repelling planet
    {'y', 0x00FFFF},  // yellow
    {'B', 0xFF0000},  // blue: the ball
    {'f', 0xFF00FF},  // fuchsia
    {'a', 0xFFFF00},  // aqua: the ball's shine
    {'w', 0xFFFFFF},  // white: shine and a bright star
}};

inline constexpr std::array<std::string_view, 32> Rows32 = {
    "................................",
    "................................",
    "................................",
    "....................d...........",
    "...s............................",
    "...........................w....",
    "................................",
    "..........d.....................",
    "................................",
    "................................",
    ".....mmm................ggg.....",
    "...mmRRRmm............ggGGGgg...",
    "..mRRRRRRRm..........gGGGGGGGg..",
    ".mRwwRRRRRRm..nnnn..gGwwGGGGGGg.",
    ".mRwwRRRRRRm.naaBnn.gGwwGGGGGGg.",
    ".mRRRRRRRRRm.naBBBn.gGGGGGGGGGg.",
    ".mRRRRRRRRRm.nBBBBn.gGGGGGGGGGg.",
    ".mRRRRRRRRRm.nnBBnn.gGGGGGGGGGg.",
    ".mRRRRRRRRRm..nnnn..gGGGGGGGGGg.",
    "..mRRRRRRRm..........gGGGGGGGg..",
    "...mmRRRmm............ggGGGgg...",
    ".....mmm................ggg.....",
    "................................",
    "................................",
    "................................",
    "................................",
    ".............s..................",
    ".............................d..",
    ".....d..........................",
    ".................d..............",
    "................................",
    "................................",
};

inline constexpr std::array<std::string_view, 16> Rows16 = {
    "................",
    "................",
    ".s...........w..",
    "................",
    "................",
    ".mmmm......gggg.",
    "mwRRRm.nn.gwGGGg",
    "mRRRRmnaBngGGGGg",
    "mRRRRmnBBngGGGGg",
    "mRRRRm.nn.gGGGGg",
    ".mmmm......gggg.",
    "................",
    "................",
    "........d.......",
    "................",
    "................",
};

// The colour of a palette letter; raises std::invalid_argument for a letter
// that is not in the palette.
inline TColor ColourOf(char letter) {
  for (const TPaletteEntry& entry : Palette) {
    if (entry.letter == letter) return entry.colour;
  }
  throw std::invalid_argument(std::string("icon: no palette colour for '") + letter + "'");
}

// Fills the bitmap from square rows of palette letters, resizing it to fit.
// Raises std::invalid_argument for a row of the wrong length.
template <std::size_t N>
void FillIcon(TBitmap& bitmap, const std::array<std::string_view, N>& rows) {
  bitmap.SetSize(static_cast<int>(N), static_cast<int>(N));
  for (std::size_t y = 0; y < N; ++y) {
    if (rows[y].size() != N) throw std::invalid_argument("icon: row " + std::to_string(y) + " is not " + std::to_string(N) + " letters long");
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

}  // namespace icon
