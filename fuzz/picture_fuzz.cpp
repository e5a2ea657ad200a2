// Fuzz target: any bytes as the background picture "Bk.bmp", loaded into the
// background image the way start-up loads it, then painted onto a window's
// client area. A file is either refused with the picture's own errors
// (cannot open, not a valid bitmap), leaving the image empty even when it
// held a picture before, or it loads a picture whose size is the one its
// header gives cut to the image's box (all an image keeps), no larger than
// its pixel rows can hold, with pixels in the game's colour format, shown
// unscaled from the corner and cut off at the image's box.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/kelvaro.h"
#include "harness/scratch_folder.h"
#include "harness/writers.h"
#include "platform/errors.h"
#include "platform/forms.h"

namespace {

constexpr int ClientSize = KelvaroClientWidth;  // the form's client area is square
constexpr int ImageSize = Image1Bounds.Width;   // the background image's box
constexpr TColor WindowColour = 0x00123456;     // where the picture does not reach

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "picture fuzz: %s\n", what.c_str());
  std::abort();
}

std::uint32_t Field(const std::uint8_t* data, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | data[at + static_cast<std::size_t>(i)];
  return value;
}

// The picture size that the file's header gives: the 12-byte core header
// holds 16-bit sizes, the others signed 32-bit ones, negative heights
// meaning rows from the top down.
struct THeaderSize {
  std::int64_t width, height;
};

THeaderSize HeaderSize(const std::uint8_t* data, std::size_t size) {
  if (size < 26) Broken("a picture loaded from a file too short for any header");
  if (Field(data, 14, 4) == 12) return {Field(data, 18, 2), Field(data, 20, 2)};
  if (size < 30) Broken("a picture loaded from a file too short for its header");
  const auto height = static_cast<std::int32_t>(Field(data, 22, 4));
  return {static_cast<std::int32_t>(Field(data, 18, 4)), height < 0 ? -std::int64_t{height} : height};
}

void CheckPicture(const TBitmap& picture, const std::uint8_t* data, std::size_t size) {
  const THeaderSize header = HeaderSize(data, size);
  if (picture.Width() != std::min<std::int64_t>(header.width, ImageSize) ||
      picture.Height() != std::min<std::int64_t>(header.height, ImageSize)) {
    Broken("picture of " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) +
           " from a header saying " + std::to_string(header.width) + " x " + std::to_string(header.height));
  }
  // Every pixel takes at least one bit of the file.
  if (std::uint64_t(picture.Width()) * std::uint64_t(picture.Height()) > std::uint64_t{size} * 8) {
    Broken("more pixels than the file holds bits");
  }
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      if (picture.Pixel(x, y) > 0xFFFFFF) Broken("a pixel outside the 0x00BBGGRR format");
    }
  }
}

// Where the image shows the picture, the client holds its pixels; beyond
// them (right of, below, and at the image's own edge at 449) the window
// colour stays. Checked along the borders of the shown part.
void CheckPainted(const TBitmap& client, const TBitmap& picture) {
  const int shownWidth = std::min(picture.Width(), ImageSize), shownHeight = std::min(picture.Height(), ImageSize);
  const auto expect = [&](int x, int y) {
    const TColor wanted = x < shownWidth && y < shownHeight ? picture.Pixel(x, y) : WindowColour;
    if (client.Pixel(x, y) != wanted)
      Broken("client pixel " + std::to_string(x) + ", " + std::to_string(y) + " is wrong");
  };
  for (int x = 0; x < ClientSize; ++x) {
    expect(x, 0), expect(x, shownHeight - 1), expect(x, std::min(shownHeight, ClientSize - 1));
  }
  for (int y = 0; y < ClientSize; ++y) {
    expect(0, y), expect(shownWidth - 1, y), expect(std::min(shownWidth, ClientSize - 1), y);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness::ProcessScratchFolder("kelvaro-picture-fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const harness::TInsideFolder inside(harness::ProcessScratchFolder().Path());
  harness::WriteBytes("Bk.bmp", data, size);
  TImage image;
  image.Width = ImageSize, image.Height = ImageSize;
  image.Picture.Assign(std::make_unique<TBitmap>(3, 3));  // the picture a failed load must drop
  bool refused = false;
  try {
    image.Picture.LoadFromFile("Bk.bmp");
  } catch (const EInvalidGraphic&) {
    refused = true;
  } catch (const EFOpenError&) {
    Broken("a regular file that exists could not be opened");
  }
  const TBitmap* picture = image.Picture.Bitmap();
  if (refused) {
    if (picture != nullptr) Broken("a refused picture left the image holding a picture");
    return 0;
  }
  if (picture == nullptr) Broken("a picture loaded without an error but the image is empty");
  CheckPicture(*picture, data, size);
  TBitmap client(ClientSize, ClientSize);
  client.Canvas().Pen.Color = WindowColour, client.Canvas().Brush.Color = WindowColour;
  client.Canvas().Rectangle(0, 0, ClientSize, ClientSize);
  image.Paint(client);
  CheckPainted(client, *picture);
  return 0;
}
