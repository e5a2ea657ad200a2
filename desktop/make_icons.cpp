// kelvaro-icons OUTDIR: the desktop icons, OUTDIR/NxN/apps/kelvaro.png for
// the sizes a desktop asks for, made from the window icon's two pictures
// scaled up by whole factors with nearest-neighbour pixels, so every icon
// shows exactly the pixels of the window's own.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "app/icon.h"
#include "tools/png/png_file.h"

namespace {

// The sizes a desktop asks for; each picture comes from icon::PictureFor.
const int kSizes[] = {16, 32, 48, 64, 128, 256};

void ScaleUp(const TBitmap& source, TBitmap& scaled, int size) {
  const int factor = size / source.Width();
  scaled.SetSize(size, size);
  for (int y = 0; y < size; ++y) {
    const TColor* from = source.Scanline(y / factor);
    TColor* to = scaled.Scanline(y);
    for (int x = 0; x < size; ++x) to[x] = from[x / factor];
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelvaro-icons OUTDIR\n");
    return 2;
  }
  try {
    for (const int size : kSizes) {
      const std::string side = std::to_string(size);
      const std::filesystem::path folder = std::filesystem::path(argv[1]) / (side + "x" + side) / "apps";
      std::filesystem::create_directories(folder);
      TBitmap scaled;
      ScaleUp(icon::PictureFor(size), scaled, size);
      WritePng(scaled, size, size, (folder / "kelvaro.png").string());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvaro-icons: %s\n", error.what());
    return 1;
  }
  return 0;
}
