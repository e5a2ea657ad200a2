// Stage previews: the playfield is the game's own picture with only the path
// and the press marks added, the PNG holds exactly the picture's pixels, and
// the path is the one of the stage's last attempt in a replay. The curves of
// the stages' chances: each hand's line in its colour, named in the legend.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>

#include "draw/draw.h"
#include "fixtures.h"
#include "tools/stage/curve.h"
#include "tools/stage/game_log.h"
#include "tools/stage/preview.h"
#include "tools/stage/stage_game.h"
#include "tools/stage/stage_text.h"

namespace {

const char* const Stage = R"(
planet 0  200 200 20 1
planet 1  320  90 16 0
goal      380  20 10
)";

TEST(Preview, IsTheGamesPlayfieldWithThePathAndPressesOnTop) {
  const TGameRecord start = GameAtStageStart(EncodeStageImage(ParseStageText(Stage)));
  TGameRecord shown = CopyOfBodies(start);
  shown.StageIndex = 4;
  TBitmap field(FieldWidth, FieldHeight);
  ClearBuffer(field, clBlack);
  DrawField(shown, field.Canvas());

  const std::vector<std::pair<int, int>> path = {{0, 0}, {60, 0}, {60, 300}};
  const std::vector<TPreviewPress> presses = {{100, 350, 60, 150}};
  TBitmap preview(FieldWidth, FieldHeight);
  DrawPreview(preview, start, 4, path, presses);

  // Along the path, the path's colour; far from it and from the press marks,
  // the game's own pixels.
  for (int x = 1; x <= 59; ++x) EXPECT_EQ(preview.Pixel(x, 0), PathColour) << x;
  for (int y = 1; y <= 140; ++y) EXPECT_EQ(preview.Pixel(60, y), PathColour) << y;
  EXPECT_EQ(preview.Pixel(100, 350), PressColour);
  int differing = 0;
  for (int y = 0; y < FieldHeight; ++y) {
    for (int x = 0; x < FieldWidth; ++x) {
      const bool nearMarks = x <= 62 || (x >= 90 && x <= 125 && y >= 335 && y <= 365);
      if (!nearMarks && preview.Pixel(x, y) != field.Pixel(x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(Preview, PngHoldsThePicturesPixels) {
  fixtures::ScratchDir dir;
  TBitmap picture(FieldWidth, FieldHeight);
  for (int y = 0; y < FieldHeight; ++y) {
    for (int x = 0; x < FieldWidth; ++x) picture.Scanline(y)[x] = static_cast<TColor>(x * 0x10101 + y * 0x3) & 0xFFFFFF;
  }
  WritePng(picture, FieldWidth, FieldHeight, "picture.png");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, "picture.png"), 0) << image.message;
  ASSERT_EQ(image.width, static_cast<png_uint_32>(FieldWidth));
  ASSERT_EQ(image.height, static_cast<png_uint_32>(FieldHeight));
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
  int differing = 0;
  for (int y = 0; y < FieldHeight; ++y) {
    for (int x = 0; x < FieldWidth; ++x) {
      const png_byte* p = &rgb[(static_cast<std::size_t>(y) * FieldWidth + x) * 3];
      const TColor back = TColor{p[0]} | TColor{p[1]} << 8 | TColor{p[2]} << 16;
      differing += back != picture.Pixel(x, y) ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(Preview, PngThatCannotBeWrittenSaysWhere) {
  TBitmap picture(FieldWidth, FieldHeight);
  try {
    WritePng(picture, FieldWidth, FieldHeight, "/nonexistent-folder/p.png");
    ADD_FAILURE() << "wrote into a missing folder";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent-folder/p.png"), std::string::npos) << error.what();
  }
  EXPECT_THROW(WritePng(picture, 401, 400, "p.png"), std::invalid_argument);
}

// Two hands' curves: each chance a mark of its line's colour where the plot
// puts it (a dot for the first line, a square for the second), each line
// unbroken from mark to mark, and each in the legend.
TEST(Curve, DrawsEachHandsLineInItsColour) {
  const std::vector<TCurve> curves = {{2, {100, 50, 20}}, {1, {100, 80, 60, 40}}};
  TBitmap picture(1, 1);
  DrawCurves(picture, curves);
  ASSERT_EQ(picture.Width(), CurveWidth);
  ASSERT_EQ(picture.Height(), CurveHeight);
  const int stages = 4;  // the longer curve's
  for (std::size_t line = 0; line < curves.size(); ++line) {
    const TColor colour = CurveColours[line];
    const std::vector<double>& percents = curves[line].percents;
    for (std::size_t i = 1; i < percents.size(); ++i) {  // stage 1 is 100 % on both: the second line's mark covers it
      const int x = CurveX(static_cast<int>(i) + 1, stages), y = CurveY(percents[i]);
      EXPECT_EQ(picture.Pixel(x, y), colour) << "line " << line << ", stage " << i + 1;
      EXPECT_EQ(picture.Pixel(x + 3, y - 3) == colour, line == 1) << "a square's corner, not a dot's";
      for (int column = CurveX(static_cast<int>(i), stages) + 4; column <= x - 4; ++column) {  // between the marks
        bool crossed = false;
        for (int row = CurveY(percents[i - 1]) - 4; row <= y + 4; ++row)
          crossed = crossed || picture.Pixel(column, row) == colour;
        EXPECT_TRUE(crossed) << "line " << line << " is broken at x " << column;
      }
    }
    for (int x = LegendX(); x < LegendX() + 16; ++x)
      EXPECT_EQ(picture.Pixel(x, LegendY(static_cast<int>(line), 2)), colour) << x;
  }
  EXPECT_EQ(picture.Pixel(CurveX(4, stages), CurveY(20)), clWhite) << "the first line has three stages only";
}

TEST(Curve, RefusesWhatItCannotPlot) {
  const std::vector<std::vector<TCurve>> bad = {
      {},
      {{1, {}}},
      {{1, {100, 101}}},
      {{1, {100, -0.5}}},
      {{1, {std::nan("")}}},
      {{1, {1}}, {2, {1}}, {3, {1}}, {4, {1}}, {5, {1}}},
  };
  for (const std::vector<TCurve>& curves : bad) {
    TBitmap picture(1, 1);
    EXPECT_THROW(DrawCurves(picture, curves), std::invalid_argument) << curves.size() << " curves";
  }
}

// A first attempt that crashes, a retry, and a press in the retry: the
// stage's last play is the retry, with its own press only.
TEST(GameLog, LastPlayOfAStageIsItsLastAttempt) {
  fixtures::ScratchDir dir;
  fixtures::WriteStage("St2.txt", ParseStageText("planet 0 200 200 20 1\ngoal 380 20 10\n").record);
  fixtures::WriteBytes("Bk.bmp", fixtures::Bmp24(449, 449, [](int, int) { return TColor{0}; }));
  TReplay replay;
  replay.dataDir = dir.Path();
  replay.frames = 400;
  replay.presses = {{0, 200, 200, TMouseButton::mbLeft},
                    {40, 200, 200, TMouseButton::mbLeft},
                    {250, 200, 200, TMouseButton::mbLeft},
                    {300, 200, 200, TMouseButton::mbLeft}};
  const TGameLog log = PlayAndLog(replay);
  ASSERT_TRUE(log.errorBoxes.empty()) << log.errorBoxes.front();
  // The press at 250 must find the first attempt crashed, for the replay to
  // say what this test needs.
  ASSERT_EQ(log.presses[2].stateBefore, gsBomb);
  const TStagePlay play = LastPlayOfStage(log, 0);
  ASSERT_TRUE(play.found);
  EXPECT_EQ(play.firstFrame, 250 + CountdownFrames);
  ASSERT_EQ(play.presses.size(), 1u);
  EXPECT_EQ(play.presses[0].frame, 300);
  EXPECT_EQ(play.path.front(), std::make_pair(0, 0));
  // One attempt's path has no jumps: one planet moves the ball at most 3 pixels an axis.
  for (std::size_t i = 1; i < play.path.size(); ++i) {
    EXPECT_LE(std::abs(play.path[i].first - play.path[i - 1].first), 3) << i;
    EXPECT_LE(std::abs(play.path[i].second - play.path[i - 1].second), 3) << i;
  }
  EXPECT_FALSE(LastPlayOfStage(log, 1).found);
}

}  // namespace
