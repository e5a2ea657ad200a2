// The window icon and the background picture: the icon's two pictures are a
// blue ball between a red and a green planet in sixteen colours and reach the
// window; data/Bk.bmp loads as the game loads it, is what its generator makes
// from the seed, and shows a dark sky with stars in the band around the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "app/icon.h"
#include "fixtures.h"
#include "platform/forms.h"
#include "tools/background/background.h"

namespace {

namespace fs = std::filesystem;

const fs::path Background = fs::path(KELVARO_SOURCE_DIR) / "data" / "Bk.bmp";

// The mean x of the pixels of one colour; -1 when there are none.
double MeanX(const TBitmap& bitmap, TColor colour) {
  double sum = 0;
  int count = 0;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.Pixel(x, y) == colour) sum += x, ++count;
    }
  }
  return count == 0 ? -1 : sum / count;
}

TEST(Icon, IsABlueBallBetweenARedAndAGreenPlanet) {
  for (const TBitmap* picture : {&icon::Icon32(), &icon::Icon16()}) {
    const int side = picture == &icon::Icon32() ? 32 : 16;
    ASSERT_EQ(picture->Width(), side);
    ASSERT_EQ(picture->Height(), side);
    std::set<TColor> colours;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) colours.insert(picture->Pixel(x, y));
    }
    EXPECT_LE(colours.size(), 16u) << side;
    const double red = MeanX(*picture, clRed), ball = MeanX(*picture, clBlue), green = MeanX(*picture, clLime);
    ASSERT_GE(red, 0) << side;
    ASSERT_GE(ball, 0) << side;
    ASSERT_GE(green, 0) << side;
    EXPECT_LT(red, ball) << side;
    EXPECT_LT(ball, green) << side;
  }
}

TEST(Icon, RowsThatDoNotFitAreRefused) {
  TBitmap bitmap;
  EXPECT_THROW(icon::FillIcon(bitmap, std::array<std::string_view, 2>{"..", "..."}), std::invalid_argument);
  EXPECT_THROW(icon::FillIcon(bitmap, std::array<std::string_view, 2>{"..", ".Z"}), std::invalid_argument);
}

class IconOnTheWindow : public fixtures::GameTest {};

TEST_F(IconOnTheWindow, ReachesTheWindowDescription) {
  WriteBackground();
  Start();
  ASSERT_NE(backend.window.icon32, nullptr);
  ASSERT_NE(backend.window.icon16, nullptr);
  EXPECT_EQ(backend.window.icon32->Width(), 32);
  EXPECT_EQ(backend.window.icon16->Width(), 16);
}

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BackgroundPicture, IsWhatTheGeneratorMakesFromTheSeed) {
  EXPECT_TRUE(ReadBytes(Background) == MakeBackground(BackgroundSeed))
      << "data/Bk.bmp is not what kelvaro-background writes";
  EXPECT_FALSE(MakeBackground(BackgroundSeed + 1) == MakeBackground(BackgroundSeed)) << "the seed changes nothing";
}

int Brightness(TColor colour) {
  return static_cast<int>((colour & 0xFF) + (colour >> 8 & 0xFF) + (colour >> 16 & 0xFF)) / 3;
}

TEST(BackgroundPicture, LoadsAsTheGameLoadsItAndShowsStarsInTheBand) {
  TPicture picture;
  picture.LoadFromFile(Background.string());
  ASSERT_NE(picture.Bitmap(), nullptr);
  const TBitmap& bitmap = *picture.Bitmap();
  ASSERT_EQ(bitmap.Width(), 449);
  ASSERT_EQ(bitmap.Height(), 449);
  // The band that shows around the playfield, edge by edge: mostly dark sky,
  // and stars on every edge.
  const struct {
    const char* edge;
    int x0, y0, x1, y1;
  } edges[] = {
      {"top", 0, 0, 449, 25}, {"bottom", 0, 425, 449, 449}, {"left", 0, 25, 25, 425}, {"right", 425, 25, 449, 425}};
  for (const auto& edge : edges) {
    int dark = 0, stars = 0, all = 0;
    for (int y = edge.y0; y < edge.y1; ++y) {
      for (int x = edge.x0; x < edge.x1; ++x) {
        const int brightness = Brightness(bitmap.Pixel(x, y));
        dark += brightness < 45 ? 1 : 0;
        stars += brightness > 140 ? 1 : 0;
        ++all;
      }
    }
    EXPECT_GT(dark, all * 9 / 10) << edge.edge;
    EXPECT_GE(stars, 5) << edge.edge;
  }
}

}  // namespace
