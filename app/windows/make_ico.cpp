// make_ico OUT.ico: the icon file of Kelvaro.exe, with the 16, 32, 48 and
// 256 pixel images that Explorer, shortcuts, the taskbar and the window's
// title bar ask for, each made from the game's icon pictures scaled up by a
// whole factor with nearest-neighbour pixels, as the desktop icons are.
//
// Built and run on the build machine while the Windows game is cross-built
// (app/windows/CMakeLists.txt), so it needs nothing but the standard library.
// Each image is a 16-colour bitmap whose palette is the pictures' own, in
// the palette's order; its mask is all clear, since the pictures are opaque.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/icon_file.h"
#include "app/icon_pictures.h"

namespace {

using icon::TBytes;

const int kSizes[] = {16, 32, 48, 256};

// The palette letter at (x, y) of the `size`-pixel icon.
char LetterAt(int size, int x, int y) {
  const int side = icon::PictureSide(size);
  const int factor = size / side;
  const std::string_view row = side == 32 ? icon::Rows32[y / factor] : icon::Rows16[y / factor];
  return row[x / factor];
}

// One image: its header, the palette as blue, green, red, 0, the 4-bit rows
// bottom up, then the 1-bit mask rows; every row is padded to four bytes.
icon::TIconImage IconImage(int size) {
  const std::uint32_t colourRow = (size * 4 + 31) / 32 * 4, maskRow = (size + 31) / 32 * 4;
  TBytes image;
  icon::BitmapHeader(image, size, 4, (colourRow + maskRow) * size);
  for (const icon::TPaletteEntry& entry : icon::Palette) {
    icon::Put32(image, (entry.colour >> 16 & 0xFF) | (entry.colour & 0xFF00) | (entry.colour & 0xFF) << 16);
  }
  for (int y = size - 1; y >= 0; --y) {
    TBytes row(colourRow, 0);
    for (int x = 0; x < size; ++x) {
      row[x / 2] |= static_cast<std::uint8_t>(icon::PaletteIndexOf(LetterAt(size, x, y)) << (x % 2 == 0 ? 4 : 0));
    }
    image.insert(image.end(), row.begin(), row.end());
  }
  image.insert(image.end(), static_cast<std::size_t>(maskRow) * size, 0);
  return {size, static_cast<int>(icon::Palette.size()), 4, image};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_ico OUT.ico\n");
    return 2;
  }
  try {
    std::vector<icon::TIconImage> images;
    for (const int size : kSizes) images.push_back(IconImage(size));
    icon::WriteFile(argv[1], icon::IconFile(images));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_ico: %s\n", error.what());
    return 1;
  }
  return 0;
}
