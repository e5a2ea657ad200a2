// kelvaro-favicon FILE: the page's favicon, an ICO file holding the window
// icon's 16 x 16 and 32 x 32 pictures pixel for pixel (app/icon.h), made
// when the site is built. Run under node (NODERAWFS), so FILE is a path on
// the build machine.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "app/icon.h"

namespace {

void Put16(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One picture as an ICO image: a bitmap header of twice the height (the
// colour rows and the mask rows), 32-bit opaque pixels bottom-up, and an
// all-clear mask, each of its rows padded to 32 bits.
template <std::size_t N>
std::vector<std::uint8_t> IconImage(const std::array<std::string_view, N>& rows) {
  std::vector<std::uint8_t> image;
  const auto side = static_cast<std::uint32_t>(N);
  const std::uint32_t maskRow = (side + 31) / 32 * 4;
  Put32(image, 40);
  Put32(image, side);
  Put32(image, 2 * side);
  Put16(image, 1);   // planes
  Put16(image, 32);  // bits a pixel
  Put32(image, 0);   // no compression
  Put32(image, side * side * 4 + maskRow * side);
  for (int k = 0; k < 4; ++k) Put32(image, 0);  // resolution and palette: none
  for (std::size_t y = N; y-- > 0;) {
    for (const char letter : rows[y]) {
      const TColor colour = icon::ColourOf(letter);  // 0x00BBGGRR
      image.push_back(static_cast<std::uint8_t>((colour >> 16) & 0xFF));
      image.push_back(static_cast<std::uint8_t>((colour >> 8) & 0xFF));
      image.push_back(static_cast<std::uint8_t>(colour & 0xFF));
      image.push_back(0xFF);
    }
  }
  image.insert(image.end(), static_cast<std::size_t>(maskRow) * side, 0);
  return image;
}

std::vector<std::uint8_t> Favicon() {
  const std::vector<std::vector<std::uint8_t>> images = {IconImage(icon::Rows16), IconImage(icon::Rows32)};
  const unsigned sides[] = {16, 32};
  std::vector<std::uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<unsigned>(images.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    file.push_back(static_cast<std::uint8_t>(sides[i]));
    file.push_back(static_cast<std::uint8_t>(sides[i]));
    file.push_back(0);  // no palette
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<std::uint32_t>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelvaro-favicon FILE\n");
    return 2;
  }
  try {
    const std::vector<std::uint8_t> favicon = Favicon();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(favicon.data()), static_cast<std::streamsize>(favicon.size()));
    if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvaro-favicon: %s\n", error.what());
    return 1;
  }
  return 0;
}
