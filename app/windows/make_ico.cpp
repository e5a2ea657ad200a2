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
#include <fstream>
#include <string>
#include <vector>

#include "app/icon_pictures.h"

namespace {

const int kSizes[] = {16, 32, 48, 256};

using TBytes = std::vector<std::uint8_t>;

void Put16(TBytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

void Put32(TBytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

int PaletteIndex(char letter) {
  for (std::size_t i = 0; i < icon::Palette.size(); ++i) {
    if (icon::Palette[i].letter == letter) return static_cast<int>(i);
  }
  throw std::invalid_argument(std::string("make_ico: no palette colour for '") + letter + "'");
}

// The palette letter at (x, y) of the `size`-pixel icon.
char LetterAt(int size, int x, int y) {
  const int side = icon::PictureSide(size);
  const int factor = size / side;
  const std::string_view row = side == 32 ? icon::Rows32[y / factor] : icon::Rows16[y / factor];
  return row[x / factor];
}

// One image: its header (the height counts the colour rows and the mask
// rows), the palette as blue, green, red, 0, the 4-bit rows bottom up, then
// the 1-bit mask rows; every row is padded to four bytes.
TBytes IconImage(int size) {
  const std::uint32_t colourRow = (size * 4 + 31) / 32 * 4, maskRow = (size + 31) / 32 * 4;
  TBytes image;
  Put32(image, 40);
  Put32(image, size);
  Put32(image, size * 2);
  Put16(image, 1);
  Put16(image, 4);
  Put32(image, 0);
  Put32(image, (colourRow + maskRow) * size);
  for (int i = 0; i < 4; ++i) Put32(image, 0);  // resolution, colours used and important: all
  for (const icon::TPaletteEntry& entry : icon::Palette) {
    Put32(image, (entry.colour >> 16 & 0xFF) | (entry.colour & 0xFF00) | (entry.colour & 0xFF) << 16);
  }
  for (int y = size - 1; y >= 0; --y) {
    TBytes row(colourRow, 0);
    for (int x = 0; x < size; ++x) {
      row[x / 2] |= static_cast<std::uint8_t>(PaletteIndex(LetterAt(size, x, y)) << (x % 2 == 0 ? 4 : 0));
    }
    image.insert(image.end(), row.begin(), row.end());
  }
  image.insert(image.end(), static_cast<std::size_t>(maskRow) * size, 0);
  return image;
}

// The file: its header, one directory entry per image (a side of 256 is
// written as 0), then the images.
TBytes IconFile() {
  const std::uint32_t count = sizeof kSizes / sizeof kSizes[0];
  TBytes file, images;
  Put16(file, 0);
  Put16(file, 1);
  Put16(file, count);
  for (const int size : kSizes) {
    const TBytes image = IconImage(size);
    file.push_back(static_cast<std::uint8_t>(size % 256));
    file.push_back(static_cast<std::uint8_t>(size % 256));
    file.push_back(16);  // colours
    file.push_back(0);
    Put16(file, 1);  // planes
    Put16(file, 4);  // bits a pixel
    Put32(file, static_cast<std::uint32_t>(image.size()));
    Put32(file, 6 + 16 * count + static_cast<std::uint32_t>(images.size()));
    images.insert(images.end(), image.begin(), image.end());
  }
  file.insert(file.end(), images.begin(), images.end());
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_ico OUT.ico\n");
    return 2;
  }
  try {
    const TBytes file = IconFile();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_ico: %s\n", error.what());
    return 1;
  }
  return 0;
}
