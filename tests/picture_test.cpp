// Loading the background picture: every way a file can be missing or bad
// gives its error and leaves the picture empty; good Windows bitmaps of each
// kind load with exact pixels; the image shows its picture cut off at its box.
#include <gtest/gtest.h>
#ifndef _WIN32  // child processes as a second user and under a memory limit: see below
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/errors.h"
#include "platform/forms.h"

namespace {

namespace fs = std::filesystem;
using TBytes = std::vector<std::uint8_t>;
using TPixels = std::vector<std::vector<TColor>>;  // rows top to bottom

const std::string kOpenError = "ファイル Bk.bmp は開けません";
const std::string kInvalid = "ビットマップイメージが不正です";

// What a test file holds. Pixels are palette indices, packed 16 and 32-bit
// values as stored, or 0x00BBGGRR colours for 24 bits; rows top to bottom.
struct TBmpLayout {
  std::uint32_t headerBytes = 40;
  std::int32_t width = 0, height = 0;  // negative height: stored top-down
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  std::vector<TColor> palette;       // written blue, green, red (, 0)
  std::vector<std::uint32_t> masks;  // red, green, blue, for BI_BITFIELDS
  std::vector<std::vector<std::uint32_t>> rows;
};

void Put(TBytes& file, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutHeader(TBytes& file, const TBmpLayout& layout) {
  Put(file, 14, layout.headerBytes, 4);
  if (layout.headerBytes == 12) {
    Put(file, 18, static_cast<std::uint16_t>(layout.width), 2);
    Put(file, 20, static_cast<std::uint16_t>(layout.height), 2);
    Put(file, 22, 1, 2);
    Put(file, 24, layout.bitCount, 2);
    return;
  }
  Put(file, 18, static_cast<std::uint32_t>(layout.width), 4);
  Put(file, 22, static_cast<std::uint32_t>(layout.height), 4);
  Put(file, 26, 1, 2);
  Put(file, 28, layout.bitCount, 2);
  Put(file, 30, layout.compression, 4);
  Put(file, 46, layout.coloursUsed, 4);
  // Masks sit right after the 40 header bytes, inside the larger headers.
  for (std::size_t i = 0; i < layout.masks.size(); ++i) Put(file, 54 + 4 * i, layout.masks[i], 4);
}

void PutRow(TBytes& file, std::size_t at, const std::vector<std::uint32_t>& row, int bits) {
  for (std::size_t x = 0; x < row.size(); ++x) {
    if (bits == 24) {  // the colour 0x00BBGGRR, stored blue first
      const std::uint32_t c = row[x];
      Put(file, at + 3 * x, (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF), 3);
    } else if (bits >= 8) {
      Put(file, at + x * bits / 8, row[x], bits / 8);
    } else {
      const std::size_t bit = x * bits;
      file[at + bit / 8] |= static_cast<std::uint8_t>(row[x] << (8 - bits - bit % 8));
    }
  }
}

// A Windows bitmap file laid out by hand, independent of the loader.
TBytes BmpFile(const TBmpLayout& layout) {
  const std::size_t masksAfterHeader = layout.headerBytes == 40 ? 4 * layout.masks.size() : 0;
  const std::size_t entryBytes = layout.headerBytes == 12 ? 3 : 4;
  const std::size_t paletteAt = 14 + layout.headerBytes + masksAfterHeader;
  const std::size_t pixelsAt = paletteAt + entryBytes * layout.palette.size();
  const std::size_t stride = (static_cast<std::size_t>(layout.width) * layout.bitCount + 31) / 32 * 4;
  TBytes file(pixelsAt + stride * layout.rows.size(), 0);
  file[0] = 'B', file[1] = 'M';
  Put(file, 2, file.size(), 4);
  Put(file, 10, pixelsAt, 4);
  PutHeader(file, layout);
  for (std::size_t i = 0; i < layout.palette.size(); ++i) {
    const TColor c = layout.palette[i];
    Put(file, paletteAt + entryBytes * i, (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF), 3);
  }
  const bool topDown = layout.height < 0;
  for (std::size_t r = 0; r < layout.rows.size(); ++r) {
    const std::size_t stored = topDown ? r : layout.rows.size() - 1 - r;
    PutRow(file, pixelsAt + stored * stride, layout.rows[r], layout.bitCount);
  }
  return file;
}

// The plain 24-bit picture most cases start from: 3 x 2, so each row has
// three bytes of padding.
TBmpLayout Plain24() {
  TBmpLayout layout;
  layout.width = 3, layout.height = 2;
  layout.rows = {{0x0000FF, 0x00FF00, 0xFF0000}, {0x123456, 0xFFFFFF, 0x000000}};
  return layout;
}

TPixels PixelsOf(const TBitmap& bitmap) {
  TPixels pixels(bitmap.Height());
  for (int y = 0; y < bitmap.Height(); ++y) pixels[y].assign(bitmap.Scanline(y), bitmap.Scanline(y) + bitmap.Width());
  return pixels;
}

class PictureLoad : public ::testing::Test {
 protected:
  fixtures::ScratchDir dir;  // the current directory, as the game's data folder is
  TPicture picture;

  // Loads and returns the error message, "" when the load succeeded.
  template <class Error>
  std::string LoadFailingWith(const std::string& name) {
    try {
      picture.LoadFromFile(name);
    } catch (const Error& error) {
      return error.Message();
    }
    return "";
  }
};

// ---------------------------------------------------------------------------
// Files that cannot be opened.

TEST_F(PictureLoad, MissingFileCannotBeOpened) {
  EXPECT_EQ(LoadFailingWith<EFOpenError>("Bk.bmp"), kOpenError);
  EXPECT_EQ(picture.Bitmap(), nullptr);
  // The message names the file exactly as it was passed.
  EXPECT_EQ(LoadFailingWith<EFOpenError>("./data/../Bk.bmp"), "ファイル ./data/../Bk.bmp は開けません");
}

TEST_F(PictureLoad, FolderOfThatNameCannotBeOpened) {
  fs::create_directory("Bk.bmp");
  EXPECT_EQ(LoadFailingWith<EFOpenError>("Bk.bmp"), kOpenError);
  EXPECT_EQ(picture.Bitmap(), nullptr);
}

#ifndef _WIN32  // file modes and fork
// Exit codes of the unprivileged child below.
enum TChildResult { kChildOk = 0, kChildWrongMessage = 1, kChildOtherError = 2, kChildLoaded = 3, kChildNoSetuid = 77 };

int LoadInChild(const std::string& name, bool dropPrivileges) {
  if (dropPrivileges && (setgid(65534) != 0 || setuid(65534) != 0)) return kChildNoSetuid;
  TPicture picture;
  try {
    picture.LoadFromFile(name);
  } catch (const EFOpenError& error) {
    return error.Message() == kOpenError && picture.Bitmap() == nullptr ? kChildOk : kChildWrongMessage;
  } catch (...) {
    return kChildOtherError;
  }
  return kChildLoaded;
}

// Root reads any file whatever its permissions, so then the load runs in a
// child process that has become the unprivileged user "nobody".
TEST_F(PictureLoad, UnreadableFileCannotBeOpened) {
  fixtures::WriteBytes("Bk.bmp", BmpFile(Plain24()));
  fs::permissions("Bk.bmp", fs::perms::none);
  const bool root = geteuid() == 0;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(LoadInChild("Bk.bmp", root));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kChildNoSetuid) GTEST_SKIP() << "cannot become an unprivileged user here";
  EXPECT_EQ(WEXITSTATUS(status), kChildOk);
}
#endif

// ---------------------------------------------------------------------------
// Files that are not readable Windows bitmaps.

struct TBadFileCase {
  const char* name;
  std::function<TBytes()> contents;
};

TBmpLayout With(std::function<void(TBmpLayout&)> change) {
  TBmpLayout layout = Plain24();
  change(layout);
  return layout;
}

TBytes Patched(TBytes file, std::size_t at, std::uint64_t value, int bytes) {
  Put(file, at, value, bytes);
  return file;
}

TBytes Cut(TBytes file, std::size_t size) {
  file.resize(size);
  return file;
}

// A 54-byte file: headers only, claiming 32767 x 32767 24-bit pixels.
TBytes HugeClaim() {
  TBytes file = BmpFile(With([](TBmpLayout& s) { s.rows.clear(); }));
  Put(file, 18, 32767, 4);
  Put(file, 22, 32767, 4);
  return file;
}

const TBadFileCase kBadFiles[] = {
    {"empty file", [] { return TBytes{}; }},
    {"only the signature",
     [] {
       return TBytes{'B', 'M'};
     }},
    {"signature BX", [] { return Patched(BmpFile(Plain24()), 1, 'X', 1); }},
    {"signature in lower case", [] { return Patched(Patched(BmpFile(Plain24()), 0, 'b', 1), 1, 'm', 1); }},
    {"header cut after 30 bytes", [] { return Cut(BmpFile(Plain24()), 30); }},
    {"file header only", [] { return Cut(BmpFile(Plain24()), 14); }},
    {"54 bytes claiming 32767 x 32767 pixels", HugeClaim},
    {"pixel rows one byte short",
     [] {
       const TBytes f = BmpFile(Plain24());
       return Cut(f, f.size() - 1);
     }},
    {"pixel offset past the end", [] { return Patched(BmpFile(Plain24()), 10, 1000, 4); }},
    {"pixel offset inside the header", [] { return Patched(BmpFile(Plain24()), 10, 20, 4); }},
    {"bit count 7", [] { return Patched(BmpFile(Plain24()), 28, 7, 2); }},
    {"bit count 0", [] { return Patched(BmpFile(Plain24()), 28, 0, 2); }},
    {"bit count 64", [] { return Patched(BmpFile(Plain24()), 28, 64, 2); }},
    {"32 bits in a core header",
     [] { return BmpFile(With([](TBmpLayout& s) { s.headerBytes = 12, s.bitCount = 32; })); }},
    {"run-length compression", [] { return Patched(BmpFile(Plain24()), 30, 1, 4); }},
    {"colour masks with 24 bits", [] { return Patched(BmpFile(Plain24()), 30, 3, 4); }},
    {"unknown compression", [] { return Patched(BmpFile(Plain24()), 30, 0x47504A, 4); }},
    {"info header of 20 bytes", [] { return Patched(BmpFile(Plain24()), 14, 20, 4); }},
    {"info header longer than the file", [] { return Patched(BmpFile(Plain24()), 14, 124, 4); }},
    {"width 0", [] { return Patched(BmpFile(Plain24()), 18, 0, 4); }},
    {"negative width", [] { return Patched(BmpFile(Plain24()), 18, static_cast<std::uint32_t>(-3), 4); }},
    {"height 0", [] { return Patched(BmpFile(Plain24()), 22, 0, 4); }},
    {"height -2^31", [] { return Patched(BmpFile(Plain24()), 22, 0x80000000u, 4); }},
    {"colour table past the end",
     [] {
       TBmpLayout s = With([](TBmpLayout& layout) {
         layout.bitCount = 8, layout.rows = {{0, 1, 2}}, layout.height = 1;
       });
       s.palette = {clRed, clLime};
       return Patched(BmpFile(s), 46, 255, 4);  // claims 255 colours, holds 2
     }},
    {"colour mask with a gap",
     [] {
       return BmpFile(With([](TBmpLayout& s) {
         s.bitCount = 16, s.compression = 3, s.masks = {0xF00F, 0x00F0, 0x0F00}, s.rows = {{0, 0, 0}, {0, 0, 0}};
       }));
     }},
};

TEST_F(PictureLoad, BadFilesAreInvalidGraphics) {
  for (const TBadFileCase& c : kBadFiles) {
    SCOPED_TRACE(c.name);
    fixtures::WriteBytes("Bk.bmp", c.contents());
    EXPECT_EQ(LoadFailingWith<EInvalidGraphic>("Bk.bmp"), kInvalid);
    EXPECT_EQ(picture.Bitmap(), nullptr);
  }
}

// A file far beyond any picture's size is refused without being read: a
// sparse file of 300 MB takes no room on disk.
TEST_F(PictureLoad, HugeFileIsInvalidWithoutBeingRead) {
  fixtures::WriteBytes("Bk.bmp", BmpFile(Plain24()));
  fs::resize_file("Bk.bmp", std::uintmax_t{300} << 20);
  EXPECT_EQ(LoadFailingWith<EInvalidGraphic>("Bk.bmp"), kInvalid);
  EXPECT_EQ(picture.Bitmap(), nullptr);
}

// A failed load leaves the picture empty even when one was loaded before.
TEST_F(PictureLoad, FailedLoadDropsTheEarlierPicture) {
  fixtures::WriteBytes("Bk.bmp", BmpFile(Plain24()));
  picture.LoadFromFile("Bk.bmp");
  ASSERT_NE(picture.Bitmap(), nullptr);
  fixtures::WriteBytes("Bk.bmp", TBytes{'B', 'X'});
  EXPECT_EQ(LoadFailingWith<EInvalidGraphic>("Bk.bmp"), kInvalid);
  EXPECT_EQ(picture.Bitmap(), nullptr);
}

// ---------------------------------------------------------------------------
// Good files.

struct TGoodFileCase {
  const char* name;
  TBmpLayout layout;
  TPixels expected;
};

TBmpLayout Layout(std::uint32_t headerBytes, std::uint16_t bits, std::int32_t width, std::int32_t height,
                  std::vector<std::vector<std::uint32_t>> rows) {
  TBmpLayout layout;
  layout.headerBytes = headerBytes, layout.bitCount = bits, layout.width = width, layout.height = height;
  layout.rows = std::move(rows);
  return layout;
}

TBmpLayout WithPalette(TBmpLayout layout, std::vector<TColor> palette, std::uint32_t coloursUsed = 0) {
  layout.palette = std::move(palette);
  layout.coloursUsed = coloursUsed;
  return layout;
}

TBmpLayout WithMasks(TBmpLayout layout, std::vector<std::uint32_t> masks) {
  layout.compression = 3;
  layout.masks = std::move(masks);
  return layout;
}

std::vector<TColor> Greys(int count) {
  std::vector<TColor> palette;
  for (int i = 0; i < count; ++i) palette.push_back(static_cast<TColor>(i) * 0x010101u);
  return palette;
}

const std::vector<TGoodFileCase>& GoodFiles() {
  static const std::vector<TGoodFileCase> cases = {
      {"24 bits, bottom-up, padded rows", Plain24(), {{0x0000FF, 0x00FF00, 0xFF0000}, {0x123456, 0xFFFFFF, 0x000000}}},
      {"24 bits, top-down",
       With([](TBmpLayout& s) { s.height = -2; }),
       {{0x0000FF, 0x00FF00, 0xFF0000}, {0x123456, 0xFFFFFF, 0x000000}}},
      {"8 bits, full colour table",
       WithPalette(Layout(40, 8, 5, 3, {{0, 1, 2, 3, 255}, {4, 4, 4, 4, 4}, {9, 8, 7, 6, 5}}), Greys(256)),
       {{0x000000, 0x010101, 0x020202, 0x030303, 0xFFFFFF},
        {0x040404, 0x040404, 0x040404, 0x040404, 0x040404},
        {0x090909, 0x080808, 0x070707, 0x060606, 0x050505}}},
      {"8 bits, short colour table: indices past it are black",
       WithPalette(Layout(40, 8, 4, 1, {{0, 1, 2, 3}}), {0x0000FF, 0x00FF00, 0xFF0000}, 3),
       {{0x0000FF, 0x00FF00, 0xFF0000, 0}}},
      {"4 bits",
       WithPalette(Layout(40, 4, 5, 2, {{0, 1, 15, 2, 1}, {15, 15, 0, 0, 2}}), Greys(16)),
       {{0x000000, 0x010101, 0x0F0F0F, 0x020202, 0x010101}, {0x0F0F0F, 0x0F0F0F, 0, 0, 0x020202}}},
      {"1 bit, ten pixels a row",
       WithPalette(Layout(40, 1, 10, 2, {{1, 0, 1, 1, 0, 0, 0, 1, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}}),
                   {0x00FFFF, 0xFF0000}),
       {{0xFF0000, 0x00FFFF, 0xFF0000, 0xFF0000, 0x00FFFF, 0x00FFFF, 0x00FFFF, 0xFF0000, 0x00FFFF, 0xFF0000},
        {0x00FFFF, 0x00FFFF, 0x00FFFF, 0x00FFFF, 0x00FFFF, 0x00FFFF, 0x00FFFF, 0x00FFFF, 0xFF0000, 0xFF0000}}},
      // 5-5-5: red 0x7C00, green 0x03E0, blue 0x001F; 5 bits widen to 8 by repeating.
      {"16 bits, 5-5-5", Layout(40, 16, 3, 1, {{0x7C00, 0x03E0 | 0x0001, 0x4210}}), {{0x0000FF, 0x08FF00, 0x848484}}},
      {"16 bits, 5-6-5 masks",
       WithMasks(Layout(40, 16, 2, 1, {{0xF800, 0x07E0 | 0x001F}}), {0xF800, 0x07E0, 0x001F}),
       {{0x0000FF, 0xFFFF00}}},
      {"32 bits, top byte unused", Layout(40, 32, 2, 1, {{0xAB123456, 0xFF0000FF}}), {{0x563412, 0xFF0000}}},
      {"32 bits, masks in a 124-byte header, red in the low byte",
       WithMasks(Layout(124, 32, 2, -1, {{0x00000011, 0x00332200}}), {0x000000FF, 0x0000FF00, 0x00FF0000}),
       {{0x000011, 0x332200}}},
      {"24 bits, 108-byte header", Layout(108, 24, 2, 1, {{0x010203, 0x040506}}), {{0x010203, 0x040506}}},
      {"24 bits, 12-byte core header",
       Layout(12, 24, 2, 2, {{0x010203, 0x040506}, {0x070809, 0x0A0B0C}}),
       {{0x010203, 0x040506}, {0x070809, 0x0A0B0C}}},
      {"8 bits, core header with 3-byte colour entries",
       WithPalette(Layout(12, 8, 3, 1, {{2, 0, 1}}),
                   []() {
                     auto p = Greys(256);
                     p[2] = 0x00FFFF;
                     return p;
                   }()),
       {{0x00FFFF, 0x000000, 0x010101}}},
      {"8 bits, core header whose colour table ends where the rows begin",
       WithPalette(Layout(12, 8, 4, 1, {{1, 0, 2, 200}}), {0x0000FF, 0x00FF00, 0xFF0000}),
       {{0x00FF00, 0x0000FF, 0xFF0000, 0}}},
  };
  return cases;
}

TEST_F(PictureLoad, GoodFilesLoadWithExactPixels) {
  for (const TGoodFileCase& c : GoodFiles()) {
    SCOPED_TRACE(c.name);
    fixtures::WriteBytes("Bk.bmp", BmpFile(c.layout));
    picture.LoadFromFile("Bk.bmp");
    ASSERT_NE(picture.Bitmap(), nullptr);
    EXPECT_EQ(PixelsOf(*picture.Bitmap()), c.expected);
  }
}

// The game's own background size, through the shared test writer.
TEST_F(PictureLoad, Background449LoadsWholly) {
  const auto colour = [](int x, int y) {
    return static_cast<TColor>((x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF));
  };
  fixtures::WriteBytes("Bk.bmp", fixtures::Bmp24(449, 449, colour));
  picture.LoadFromFile("Bk.bmp");
  ASSERT_NE(picture.Bitmap(), nullptr);
  const TBitmap& bitmap = *picture.Bitmap();
  ASSERT_EQ(bitmap.Width(), 449);
  ASSERT_EQ(bitmap.Height(), 449);
  for (int y = 0; y < 449; ++y) {
    for (int x = 0; x < 449; ++x) ASSERT_EQ(bitmap.Pixel(x, y), colour(x, y)) << x << ", " << y;
  }
}

// ---------------------------------------------------------------------------
// Pictures far larger than the window.

// A 24-bit picture at the pixel limit (8192 x 8192, 192 MB) written as a
// sparse file: only the rows of its top-left corner, `shown` x `shown`, hold
// colour(x, y); every other pixel reads as black.
template <class ColourOf>
void WriteHugePicture(const std::string& name, std::int32_t width, std::int32_t height, int shown, ColourOf colour) {
  const std::int64_t rows = height < 0 ? -std::int64_t{height} : height;
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
  TBmpLayout layout;
  layout.width = width, layout.height = height;
  TBytes header = BmpFile(layout);  // headers and no rows
  Put(header, 2, 0, 4);             // the total size field is not read
  fixtures::WriteBytes(name, header);
  fs::resize_file(name, header.size() + stride * static_cast<std::uint64_t>(rows));
  std::fstream file(name, std::ios::binary | std::ios::in | std::ios::out);
  for (int y = 0; y < std::min<std::int64_t>(shown, rows); ++y) {
    TBytes row;
    for (int x = 0; x < std::min(shown, width); ++x) {
      const TColor c = colour(x, y);
      row.insert(row.end(),
                 {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    }
    const std::int64_t stored = height < 0 ? y : rows - 1 - y;
    file.seekp(static_cast<std::streamoff>(header.size() + stride * static_cast<std::uint64_t>(stored)));
    file.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  }
}

TColor CornerColour(int x, int y) { return static_cast<TColor>((x & 0xFF) | (y & 0xFF) << 8 | ((x ^ y) & 0xFF) << 16); }

// The background image keeps only its own 449 x 449 of a huge picture,
// whichever way its rows are stored, so memory does not grow with the
// picture; a picture narrower or shorter than the image keeps its own size
// on that side.
TEST_F(PictureLoad, AnImageKeepsOnlyWhatItShowsOfAHugePicture) {
  const struct {
    const char* name;
    std::int32_t width, height;
    int keptWidth, keptHeight;
  } cases[] = {
      {"8192 x 8192, bottom-up", 8192, 8192, 449, 449},
      {"8192 x 8192, top-down", 8192, -8192, 449, 449},
      {"100 x 65536, bottom-up", 100, 65536, 100, 449},
      {"65536 x 300, top-down", 65536, -300, 449, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteHugePicture("Bk.bmp", c.width, c.height, 449, CornerColour);
    TImage image;
    image.Width = image.Height = 449;
    image.Picture.LoadFromFile("Bk.bmp");
    ASSERT_NE(image.Picture.Bitmap(), nullptr);
    const TBitmap& kept = *image.Picture.Bitmap();
    ASSERT_EQ(kept.Width(), c.keptWidth);
    ASSERT_EQ(kept.Height(), c.keptHeight);
    for (int y = 0; y < kept.Height(); ++y) {
      for (int x = 0; x < kept.Width(); ++x) ASSERT_EQ(kept.Pixel(x, y), CornerColour(x, y)) << x << ", " << y;
    }
  }
}

// The picture is checked whole against the file also where the image keeps
// only its top rows: a top-down picture taller than the image whose rows
// below those are missing from the file is invalid, though every row the
// image would show is there.
TEST_F(PictureLoad, RowsMissingBelowWhatTheImageShowsMakeThePictureInvalid) {
  WriteHugePicture("Bk.bmp", 100, -1000, 449, CornerColour);
  const std::uint64_t headers = 54, stride = 100 * 3;
  fs::resize_file("Bk.bmp", headers + stride * 449);
  TImage image;
  image.Width = image.Height = 449;
  std::string message;
  try {
    image.Picture.LoadFromFile("Bk.bmp");
  } catch (const EInvalidGraphic& error) {
    message = error.Message();
  }
  EXPECT_EQ(message, kInvalid);
  EXPECT_EQ(image.Picture.Bitmap(), nullptr);
}

#ifndef _WIN32  // fork and an address-space limit
// A picture too large for the memory there is gives the invalid-picture
// text, never the name of a C++ exception. Here an image as large as the
// picture asks for its 256 MB of pixels under a limit of 64 MB more than the
// process holds, in a child process. The sanitizers reserve address space
// of their own and cannot run under such a limit.
TEST_F(PictureLoad, PixelsThatFindNoMemoryMakeAnInvalidPicture) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "an address-space limit does not work under the sanitizers";
#endif
  WriteHugePicture("Bk.bmp", 8192, 8192, 2, CornerColour);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
    const rlimit memory{limit, limit};
    if (setrlimit(RLIMIT_AS, &memory) != 0) _exit(3);
    TImage image;
    image.Width = image.Height = 8192;
    try {
      image.Picture.LoadFromFile("Bk.bmp");
    } catch (const EInvalidGraphic& error) {
      _exit(error.Message() == kInvalid && image.Picture.Bitmap() == nullptr ? 0 : 1);
    } catch (...) {
      _exit(2);
    }
    _exit(4);  // loaded after all
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong text, 2: another error, 3: no limit, 4: loaded";
}
#endif

// ---------------------------------------------------------------------------
// The image component.

constexpr TColor kWindowColour = clBtnFace;

std::unique_ptr<TBitmap> Pattern(int width, int height) {
  auto bitmap = std::make_unique<TBitmap>(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap->Scanline(y)[x] = static_cast<TColor>(x * 0x1000 + y);
  }
  return bitmap;
}

struct TPaintCase {
  const char* name;
  int left, top, width, height;  // the image's box on the client area
  int pictureWidth, pictureHeight;
};

TEST(ImagePaint, DrawsThePictureUnscaledCutAtTheImageAndTheClient) {
  const TPaintCase cases[] = {
      {"Image1 with a picture larger than it", 0, 0, 449, 449, 460, 455},
      {"Image1 with a smaller picture", 0, 0, 449, 449, 100, 50},
      {"Image1 with a picture exactly its size", 0, 0, 449, 449, 449, 449},
      {"an image off the corner, past the client", 10, 20, 500, 30, 470, 50},
  };
  for (const TPaintCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap client(450, 450);
    client.Canvas().Pen.Color = client.Canvas().Brush.Color = kWindowColour;
    client.Canvas().Rectangle(0, 0, 450, 450);
    client.TakeDirty();
    TImage image;
    image.Left = c.left, image.Top = c.top, image.Width = c.width, image.Height = c.height;
    image.Picture.Assign(Pattern(c.pictureWidth, c.pictureHeight));
    image.Paint(client);
    const TBitmap& picture = *image.Picture.Bitmap();
    for (int y = 0; y < 450; ++y) {
      for (int x = 0; x < 450; ++x) {
        const int px = x - c.left, py = y - c.top;
        const bool shown =
            px >= 0 && py >= 0 && px < std::min(c.width, c.pictureWidth) && py < std::min(c.height, c.pictureHeight);
        ASSERT_EQ(client.Pixel(x, y), shown ? picture.Pixel(px, py) : kWindowColour) << x << ", " << y;
      }
    }
    const TRect dirty = client.TakeDirty().Bounds();
    EXPECT_EQ(dirty.Right - dirty.Left, std::min({c.width, c.pictureWidth, 450 - c.left}));
    EXPECT_EQ(dirty.Bottom - dirty.Top, std::min({c.height, c.pictureHeight, 450 - c.top}));
  }
}

TEST(ImagePaint, EmptyPictureDrawsNothing) {
  TBitmap client(450, 450);
  client.TakeDirty();
  TImage image;
  image.Width = image.Height = 449;
  image.Paint(client);
  EXPECT_TRUE(client.TakeDirty().Empty());
  EXPECT_EQ(client.Pixel(10, 10), clBlack);
}

}  // namespace
