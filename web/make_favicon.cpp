// kelvaro-favicon FILE: the page's favicon, an ICO file holding the window
// icon's 16 x 16 and 32 x 32 pictures pixel for pixel (app/icon_pictures.h), made
// when the site is built. Run under node (NODERAWFS), so FILE is a path on
// the build machine.
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string_view>

#include "app/icon_file.h"
#include "app/icon_pictures.h"

namespace {

// One picture as an icon image: 32-bit opaque pixels bottom-up, then an
// all-clear mask, each of its rows padded to 32 bits.
template <std::size_t N>
icon::TIconImage IconImage(const std::array<std::string_view, N>& rows) {
  icon::TBytes image;
  const auto side = static_cast<std::uint32_t>(N);
  const std::uint32_t maskRow = (side + 31) / 32 * 4;
  icon::BitmapHeader(image, static_cast<int>(side), 32, side * side * 4 + maskRow * side);
  for (std::size_t y = N; y-- > 0;) {
    for (const char letter : rows[y]) {
      const std::uint32_t colour = icon::ColourOf(letter);  // 0x00BBGGRR
      image.push_back(static_cast<std::uint8_t>((colour >> 16) & 0xFF));
      image.push_back(static_cast<std::uint8_t>((colour >> 8) & 0xFF));
      image.push_back(static_cast<std::uint8_t>(colour & 0xFF));
      image.push_back(0xFF);
    }
  }
  image.insert(image.end(), static_cast<std::size_t>(maskRow) * side, 0);
  return {static_cast<int>(side), 0, 32, image};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelvaro-favicon FILE\n");
    return 2;
  }
  try {
    icon::WriteFile(argv[1], icon::IconFile({IconImage(icon::Rows16), IconImage(icon::Rows32)}));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvaro-favicon: %s\n", error.what());
    return 1;
  }
  return 0;
}
