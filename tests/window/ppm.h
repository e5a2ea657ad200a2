// Pictures written for the real-window tests to read: a binary PPM of a
// bitmap, red, green, blue per pixel. Used by window_reference (the game's
// pictures) and window_probe (its playfield pattern).
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "platform/graphics.h"

// The bitmap holds 0x00BBGGRR; PPM stores red, green, blue.
inline void WritePpm(const TBitmap& picture, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << picture.Width() << ' ' << picture.Height() << "\n255\n";
  std::vector<char> row(static_cast<std::size_t>(picture.Width()) * 3);
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const TColor c = picture.Pixel(x, y);
      row[3 * x] = static_cast<char>(c & 0xFF);
      row[3 * x + 1] = static_cast<char>(c >> 8 & 0xFF);
      row[3 * x + 2] = static_cast<char>(c >> 16 & 0xFF);
    }
    out.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  if (!out) throw std::runtime_error("cannot write " + file.string());
}
