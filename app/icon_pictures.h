// The pictures of the game's icon: a blue ball between a red and a green
// planet, in a 32 x 32 and a 16 x 16 picture of the sixteen standard
// colours. The pictures are rows of palette letters, so they can be read and
// changed here. Only the standard library: the window icon (icon.h), the
// desktop icons (desktop/make_icons.cpp), the Windows icon file, made at
// build time by a program of the build machine (app/windows/make_ico.cpp),
// and the page's favicon (web/make_favicon.cpp) all read these rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace icon {

struct TPaletteEntry {
  char letter;
  std::uint32_t colour;  // 0x00BBGGRR, as TColor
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
    "................................", "................................", "................................",
    "....................d...........", "...s............................", "...........................w....",
    "................................", "..........d.....................", "................................",
    "................................", ".....mmm................ggg.....", "...mmRRRmm............ggGGGgg...",
    "..mRRRRRRRm..........gGGGGGGGg..", ".mRwwRRRRRRm..nnnn..gGwwGGGGGGg.", ".mRwwRRRRRRm.naaBnn.gGwwGGGGGGg.",
    ".mRRRRRRRRRm.naBBBn.gGGGGGGGGGg.", ".mRRRRRRRRRm.nBBBBn.gGGGGGGGGGg.", ".mRRRRRRRRRm.nnBBnn.gGGGGGGGGGg.",
    ".mRRRRRRRRRm..nnnn..gGGGGGGGGGg.", "..mRRRRRRRm..........gGGGGGGGg..", "...mmRRRmm............ggGGGgg...",
    ".....mmm................ggg.....", "................................", "................................",
    "................................", "................................", ".............s..................",
    ".............................d..", ".....d..........................", ".................d..............",
    "................................", "................................",
};

inline constexpr std::array<std::string_view, 16> Rows16 = {
    "................", "................", ".s...........w..", "................",
    "................", ".mmmm......gggg.", "mwRRRm.nn.gwGGGg", "mRRRRmnaBngGGGGg",
    "mRRRRmnBBngGGGGg", "mRRRRm.nn.gGGGGg", ".mmmm......gggg.", "................",
    "................", "........d.......", "................", "................",
};

// Where a palette letter stands in the palette, and its colour; both raise
// std::invalid_argument for a letter that is not in the palette.
inline std::size_t PaletteIndexOf(char letter) {
  for (std::size_t i = 0; i < Palette.size(); ++i) {
    if (Palette[i].letter == letter) return i;
  }
  throw std::invalid_argument(std::string("icon: no palette colour for '") + letter + "'");
}

inline std::uint32_t ColourOf(char letter) { return Palette[PaletteIndexOf(letter)].colour; }

// An icon of `size` pixels is one of the two pictures scaled up by a whole
// factor: the 32-pixel one where 32 divides the size, else the 16-pixel one
// (so 48 comes from 16). Returns that picture's side, 0 when neither divides.
inline int PictureSide(int size) {
  if (size > 0 && size % 32 == 0) return 32;
  if (size > 0 && size % 16 == 0) return 16;
  return 0;
}

}  // namespace icon
