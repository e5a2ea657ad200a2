// The ICO file format, for the programs that write the game's icons at
// build time: the Windows icon of Kelvaro.exe (app/windows/make_ico.cpp, run
// on the build machine) and the page's favicon (web/make_favicon.cpp, run
// under node). Only the standard library.
#pragma once

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace icon {

using TBytes = std::vector<std::uint8_t>;

inline void Put16(TBytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

inline void Put32(TBytes& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One image of an icon file: a bitmap whose header counts twice its height
// (the colour rows, then the mask rows), written by the caller after
// BitmapHeader.
struct TIconImage {
  int side;
  int colours;  // in its palette; 0 for none
  int bitsPerPixel;
  TBytes bitmap;
};

// The bitmap header of a `side` x `side` image whose pixel and mask rows
// take `bytes` bytes; no compression, no resolution, every palette colour.
inline void BitmapHeader(TBytes& image, int side, int bitsPerPixel, std::uint32_t bytes) {
  Put32(image, 40);
  Put32(image, static_cast<std::uint32_t>(side));
  Put32(image, static_cast<std::uint32_t>(side) * 2);
  Put16(image, 1);  // planes
  Put16(image, static_cast<unsigned>(bitsPerPixel));
  Put32(image, 0);
  Put32(image, bytes);
  for (int i = 0; i < 4; ++i) Put32(image, 0);  // resolution, colours used and important: all
}

// The file: its header, one directory entry per image (a side of 256 is
// written as 0), then the images in the same order.
inline TBytes IconFile(const std::vector<TIconImage>& images) {
  TBytes file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const TIconImage& image : images) {
    file.push_back(static_cast<std::uint8_t>(image.side % 256));
    file.push_back(static_cast<std::uint8_t>(image.side % 256));
    file.push_back(static_cast<std::uint8_t>(image.colours));
    file.push_back(0);
    Put16(file, 1);  // planes
    Put16(file, static_cast<unsigned>(image.bitsPerPixel));
    Put32(file, static_cast<std::uint32_t>(image.bitmap.size()));
    Put32(file, offset);
    offset += static_cast<std::uint32_t>(image.bitmap.size());
  }
  for (const TIconImage& image : images) file.insert(file.end(), image.bitmap.begin(), image.bitmap.end());
  return file;
}

// Writes the file's bytes to `path`; raises std::runtime_error when it cannot.
inline void WriteFile(const char* path, const TBytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + path);
}

}  // namespace icon
