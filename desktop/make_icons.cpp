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
      const TBitmap& picture = icon::PictureFor(size);
      ScaleUp(picture, size / picture.Width(), scaled);
      WritePng(scaled, size, size, (folder / "kelvaro.png").string());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kelvaro-icons: %s\n", error.what());
    return 1;
  }
  return 0;
}
