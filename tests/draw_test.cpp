// The pictures the player sees: the playfield, the captions of each state and
// the crash screen's bar field, checked on the pixels of the back buffer and
// of the composed window.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "draw/draw.h"
#include "fixtures.h"
#include "platform/random.h"

namespace {

using fixtures::Circle;
using fixtures::GameTest;
using fixtures::Planet;
using fixtures::WriteStage;

constexpr TColor clDarkGreen = 0x008000;

// A game record with the reset ball and goal, planets as given.
TGameRecord Scene(std::initializer_list<TBody> planets) {
  TGameRecord game;
  game.Ball = TBody{0, 0, 0, 0, 5, 0, 0};
  game.Goal = TBody{50, 50, 0, 0, 10, 0, 0};
  // PlanetHigh is the last valid index, not a count: three planets give 2 and an empty list gives
  // -1. The size is cast before the subtraction, so the empty case stays signed instead of
  // wrapping.
  game.PlanetHigh = static_cast<std::int32_t>(planets.size()) - 1;
  int i = 0;
  for (const TBody& planet : planets) game.Planets[i++] = planet;
  return game;
}

// The buffer as a frame leaves it: cleared black, then the playfield.
struct Picture {
  // The buffer is larger than the 400 x 400 playfield, so a picture can be read past the
  // playfield's edge without leaving the bitmap.
  TBitmap bitmap{466, 489};
  explicit Picture(const TGameRecord& game) {
    ClearBuffer(bitmap, clBlack);
    DrawField(game, bitmap.Canvas());
  }
  TColor operator()(int x, int y) const { return bitmap.Pixel(x, y); }
  // The ranges are half-open: x2 and y2 are not counted. The defaults cover exactly the playfield.
  int Count(TColor colour, int x1 = 0, int y1 = 0, int x2 = 400, int y2 = 400) const {
    int n = 0;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) n += bitmap.Pixel(x, y) == colour;
    }
    return n;
  }
};

// Measures text with a new canvas's font, changing only its size. The one-pixel bitmap is enough
// because nothing is drawn; the result matches the game's captions only while they use that same
// default font.
TSize CaptionBox(std::string_view text, int size) {
  TBitmap scratch(1, 1);
  scratch.Canvas().Font.Size = size;
  return scratch.Canvas().TextExtent(text);
}

TEST(DrawField, PlanetColoursFollowTheirAttractByte) {
  // The values 0, 1 and 2 show that the byte is not compared with 1 alone: 0 gives lime, and both
  // 1 and 2 give red.
  const Picture picture(Scene({Planet(100, 200, 20, 0), Planet(200, 200, 20, 1), Planet(300, 200, 20, 2)}));
  // The top row of each circle touches its box; its centre stays black inside.
  EXPECT_EQ(picture(100, 180), clLime);
  EXPECT_EQ(picture(200, 180), clRed);
  EXPECT_EQ(picture(300, 180), clRed);
  EXPECT_EQ(picture(200, 200), clBlack);
  EXPECT_EQ(picture(200, 179), clBlack);
  EXPECT_EQ(picture(180, 200), clRed);  // left edge: x - R
  EXPECT_EQ(picture(219, 200), clRed);  // right edge: x + R - 1
  EXPECT_EQ(picture(220, 200), clBlack);
}

TEST(DrawField, LaterBodiesHideEarlierOnesInsideThem) {
  // Planet 1 overlaps planet 0; the ball sits in the goal.
  TGameRecord game = Scene({Planet(200, 200, 20, 1), Planet(215, 200, 20, 0)});
  // Moving the ball onto the goal puts its box, 45 to 54, wholly within the goal's, 40 to 59, so
  // the goal's black inside must cover it.
  game.Ball.X = 50, game.Ball.Y = 50;
  const Picture picture(game);
  // Planet 0 spans x 180 to 219 and planet 1 spans 195 to 234. Column 219 is therefore inside the
  // later circle, while column 195 is the later circle's own edge, lying inside the earlier one.
  EXPECT_EQ(picture(219, 200), clBlack) << "planet 0's right edge lies inside planet 1";
  EXPECT_EQ(picture(195, 200), clLime) << "planet 1's outline is complete";
  EXPECT_EQ(picture(180, 200), clRed);
  EXPECT_EQ(picture(50, 45), clBlack) << "the ball's top lies inside the goal";
  EXPECT_EQ(picture(50, 40), clBlue);
  // The range 40 to 60 holds the goal's whole box, so equal counts mean that no other blue is left
  // in the playfield, with the 5 x 5 corner kept out of the comparison.
  EXPECT_EQ(picture.Count(clBlue, 40, 40, 60, 60),
            picture.Count(clBlue, 0, 0, 400, 400) - picture.Count(clBlue, 0, 0, 5, 5));
}

// A ball of radius 5 at (0, 0) has the box -5 to 4 on both axes. Only its lower right quarter
// falls on the bitmap, which puts the ends of the arc at (4, 0) and (0, 4).
TEST(DrawField, StartBallShowsAQuarterArcInTheCorner) {
  TGameRecord game = Scene({});
  game.PlanetHigh = -1;
  const Picture picture(game);
  EXPECT_GT(picture.Count(clBlue, 0, 0, 5, 5), 0);
  EXPECT_EQ(picture(0, 0), clBlack);
  EXPECT_EQ(picture(4, 0), clBlue) << "the arc meets the top edge at the ball's right side";
  EXPECT_EQ(picture(0, 4), clBlue);
  EXPECT_EQ(picture.Count(clRed) + picture.Count(clLime), 0) << "no planet with PlanetHigh -1";
}

TEST(DrawField, RadiusZeroDrawsNothingAndFarBodiesDoNotCrash) {
  // The second planet has a right edge beyond 32 bits when x and R are added. The third is huge
  // but ends in view: -3000000 + 3000010 - 1 = 9. For the second and the negative radius, the test
  // asks only that drawing returns.
  TGameRecord game = Scene({Planet(200, 200, 0, 1), Planet(INT32_MAX, INT32_MIN, INT32_MAX, 1),
                            Planet(-3000000, 200, 3000010, 0), Planet(100, 100, -20, 1)});
  const Picture picture(game);
  EXPECT_EQ(picture(200, 200), clBlack);
  EXPECT_EQ(picture(199, 199), clBlack);
  // A huge repeller whose right edge reaches x = 9 draws its edge there.
  EXPECT_EQ(picture(9, 200), clLime);
}

TEST(DrawField, StageCaptionBoxHidesWhatLiesUnderIt) {
  // This planet's box runs from row -15 to row 24, so its upper part passes beneath the caption
  // while its lowest row comes out below the 13 rows of text.
  TGameRecord game = Scene({Planet(370, 5, 20, 1)});
  game.StageIndex = 10;
  const Picture picture(game);
  const TSize box = CaptionBox("Stage11", 10);
  EXPECT_EQ(box.cy, 13);
  int white = 0;
  for (int y = 0; y < box.cy; ++y) {
    for (int x = 350; x < 350 + box.cx; ++x) {
      const TColor c = picture(x, y);
      // Equal colour bytes mean a grey, which admits black, white and smoothed glyph edges. Red
      // has only its low byte set, so a planet pixel showing through fails here.
      EXPECT_TRUE((c & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == (c >> 16)) << "grey only in the box";
      white += c == clWhite;
    }
  }
  // An empty black box would pass the grey check too, so some white has to be found.
  EXPECT_GT(white, 0);
  EXPECT_EQ(picture(370, 24), clRed) << "the planet below the box still shows";
  EXPECT_EQ(picture(349, 1), clBlack);
}

TEST(DrawField, StageNumberIsTheIndexPlusOne) {
  TGameRecord first = Scene({}), eleventh = Scene({});
  eleventh.StageIndex = 10;
  const Picture one(first), eleven(eleventh);
  const TSize boxOne = CaptionBox("Stage1", 10), boxEleven = CaptionBox("Stage11", 10);
  // The strip between the two widths is what the next checks read. It must not be empty, or they
  // would compare nothing.
  ASSERT_LT(boxOne.cx, boxEleven.cx);
  // "Stage11" has ink beyond the end of "Stage1"'s box; "Stage1" has none there.
  EXPECT_EQ(one.Count(clWhite, 350 + boxOne.cx, 0, 400, 13), 0);
  EXPECT_GT(eleven.Count(clWhite, 350 + boxOne.cx, 0, 350 + boxEleven.cx, 13), 0);
}

// The composed window: only the buffer's top-left 400 x 400 reaches it.
TEST_F(GameTest, ShownFrameCoversExactlyThePlayfield) {
  WriteBackground(clDarkGreen);
  TStageRecord stage;
  stage.PlanetHigh = 0;
  // The box starts at 380 and the outline crosses both column 399 and row 399. At x = 399 it lies
  // near row 410 - sqrt(900 - 121), about 382, which is within the 380 to 399 scanned below.
  stage.Planets[0] = Planet(410, 410, 30, 1);  // reaches beyond the playfield
  stage.Goal = Circle(200, 200, 10);
  // The files have to be in place before Start, as the game runs with what was written beforehand.
  WriteStage("St2.txt", stage);
  TKelvaro& game = Start();
  Frames(1);
  const TBitmap& client = game.ClientArea();
  EXPECT_EQ(client.Pixel(0, 0), clDarkGreen);
  EXPECT_EQ(client.Pixel(448, 448), clDarkGreen);
  EXPECT_EQ(client.Pixel(449, 100), clBtnFace) << "the picture stops at 449 pixels";
  EXPECT_EQ(client.Pixel(100, 449), clBtnFace);
  for (int i = 0; i < 450; ++i) {
    // Steps down one row at a time while cycling through columns 425 to 448, so that the margin
    // right of the playfield is sampled over its full height and must turn to the window colour at
    // row 449.
    EXPECT_EQ(client.Pixel(425 + (i % 24), i), i < 449 ? clDarkGreen : clBtnFace) << i;
  }
  int red = 0;
  for (int i = 380; i < 400; ++i) red += (Shown(399, i) == clRed) + (Shown(i, 399) == clRed);
  EXPECT_GT(red, 0) << "the part of the planet inside the playfield shows";
  EXPECT_EQ(Shown(200, 190), clBlue);
}

TEST_F(GameTest, WithoutTheBackgroundTheWindowShowsItsColourAndTheStageCaption) {
  TKelvaro& game = Start();
  Frames(3);
  const TBitmap& client = game.ClientArea();
  EXPECT_EQ(client.Pixel(0, 0), clBtnFace);
  EXPECT_EQ(client.Pixel(440, 440), clBtnFace);
  const TSize caption = CaptionBox("Stage1", 10);
  int white = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      const bool inCaption = x >= 350 && x < 350 + caption.cx && y < caption.cy;
      if (!inCaption) {
        // ASSERT ends the test at the first wrong pixel; EXPECT could report up to 160000 of them.
        ASSERT_EQ(Shown(x, y), clBlack) << x << "," << y;
      }
      white += Shown(x, y) == clWhite;
    }
  }
  EXPECT_GT(white, 0);
}

// Inside the caption box of each state's text, pixels of the caption's colour.
struct StateCase {
  std::int32_t state;
  std::string_view text;
  int size;
  TColor colour;
};

TEST_F(GameTest, EachStateShowsItsCaptionUnderThePlayfield) {
  WriteBackground();
  TStageRecord stage;
  stage.PlanetHigh = 0;
  // Attract 0 makes the outline lime. A red one would be counted as caption colour in the title
  // case.
  stage.Planets[0] = Planet(30, 30, 12, 0);  // lies over the top-left caption
  stage.Goal = Circle(300, 300, 10);
  WriteStage("St2.txt", stage);
  TKelvaro& game = Start();
  const StateCase cases[] = {
      {gsTitle, "Kelvaro", 50, clRed}, {gsReady, "Ready?", 30, clAqua}, {gsComplete, "Complete!!", 30, clYellow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    game.State = c.state;
    // Set anew for each case, so the frame run for one state does not shorten the countdown of the
    // next.
    game.Countdown = 10;
    Frames(1);
    const TSize box = CaptionBox(c.text, c.size);
    int ink = 0, other = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 400; ++x) {
        const TColor pixel = Shown(x, y);
        const bool inBox = x < box.cx && y < box.cy;
        if (pixel == c.colour) {
          ink += inBox;
          // Pixels of the caption's colour outside its box are counted apart, which catches text
          // that is drawn at another place or left over from the case before.
          other += !inBox;
        }
      }
    }
    EXPECT_GT(ink, 50);
    EXPECT_EQ(other, 0) << "the caption's colour only inside its box";
    EXPECT_EQ(Shown(30, 18), clLime) << "the planet's outline is drawn over the caption";
    EXPECT_EQ(Shown(30, 30), clBlack) << "and its black inside hides it";
    EXPECT_EQ(Shown(300, 290), clBlue) << "the playfield is drawn";
  }
}

// The band of rows of a closing line shows exactly that line drawn alone at
// its own top, so a line moved by even one row shows as a difference.
void ExpectBandShowsLineAlone(GameTest& test, std::string_view line, int size, int top, int height) {
  TBitmap alone(400, 400);
  ClearBuffer(alone, clBlack);
  alone.Canvas().Font.Color = clYellow;
  alone.Canvas().Font.Size = size;
  // The line is drawn at its real top rather than at 0, so the same coordinates serve both
  // pictures.
  alone.Canvas().TextOut(0, top, line);
  int differences = 0;
  for (int y = top; y < top + height; ++y) {
    // Every pixel of the band is compared, smoothed edges included. No neighbouring line may reach
    // into the band, or it would count as a difference.
    for (int x = 0; x < 400; ++x) differences += test.ShownPixel(x, y) != alone.Pixel(x, y);
  }
  EXPECT_EQ(differences, 0) << "the line at " << top << " is not where it belongs";
}

TEST_F(GameTest, ClosingScreenShowsFiveYellowLinesAndNoPlayfield) {
  WriteBackground();
  TKelvaro& game = Start();
  game.State = gsAllClear;
  game.StageIndex = 11;
  Frames(1);
  const int tops[] = {0, 70, 90, 120, 140};
  const int sizes[] = {50, 15, 15, 15, 15};
  std::vector<TRect> boxes;
  for (int i = 0; i < 5; ++i) {
    const TSize box = CaptionBox(ClosingLines[i], sizes[i]);
    boxes.push_back({0, tops[i], box.cx, tops[i] + box.cy});
    EXPECT_GT(CountShown(clYellow, 0, tops[i], box.cx, tops[i] + box.cy), 20) << "line " << i + 1;
    ExpectBandShowsLineAlone(*this, ClosingLines[i], sizes[i], tops[i], box.cy);
  }
  // The second line ends exactly where the third begins, 70 + 20 = 90, so their bands touch
  // without overlapping.
  EXPECT_EQ(boxes[1].Bottom, 90) << "15-point lines are 20 pixels tall";
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) {
      bool inBox = false;
      // No left bound is tested because every box starts at x = 0.
      for (const TRect& b : boxes) inBox |= x < b.Right && y >= b.Top && y < b.Bottom;
      if (!inBox) {
        ASSERT_EQ(Shown(x, y), clBlack) << x << "," << y;
      }
    }
  }
}

// The bar field as the rules give it, from the same draws as the game makes.
void ExpectedBars(std::uint64_t seed, TBitmap& expected) {
  TRandom random;
  random.SetSeed(seed);
  // Both bounds are inclusive: 400 / 10 gives columns 0 to 40 and 400 / 5 gives rows 0 to 80, so
  // one field takes 41 x 81 = 3321 draws.
  for (int i = 0; i <= 40; ++i) {
    for (int j = 0; j <= 80; ++j) {
      // One draw per cell, column by column, even when the bar has no height. Another order or a
      // skipped draw would shift every later bar.
      const int r = static_cast<int>(random.Next(5));
      for (int dy = 0; dy < r; ++dy) {
        for (int dx = 0; dx < 10; ++dx) {
          // Heights 1 and 2 consist of edge rows only and come out solid grey. Heights 3 and 4
          // keep a black inside.
          const bool edge = dy == 0 || dy == r - 1 || dx == 0 || dx == 9;
          if (10 * i + dx < 466 && 5 * j + dy < 489) {
            expected.Scanline(5 * j + dy)[10 * i + dx] = edge ? clGray : clBlack;
          }
        }
      }
    }
  }
}

TEST(DrawBomb, BarsFollowTheDrawsExactlyOutsideTheCaption) {
  for (std::uint64_t seed : {1u, 2u, 12345u}) {
    TBitmap buffer(466, 489);
    ClearBuffer(buffer, clBlack);
    TRandom random;
    random.SetSeed(seed);
    DrawBomb(buffer.Canvas(), 400, 400, random);
    // Cells of height 0 and the rows below each bar are never written in this bitmap, so the
    // comparison relies on a new bitmap starting black.
    TBitmap expected(466, 489);
    ExpectedBars(seed, expected);
    const TSize caption = CaptionBox("Bomb!!", 30);
    int redInCaption = 0;
    for (int y = 0; y < 489; ++y) {
      for (int x = 0; x < 466; ++x) {
        if (x < caption.cx && y < caption.cy) {
          redInCaption += buffer.Pixel(x, y) == clRed;
          continue;
        }
        ASSERT_EQ(buffer.Pixel(x, y), expected.Pixel(x, y)) << x << "," << y << " seed " << seed;
        // A bar is at most 4 rows tall in a cell of 5, so this row stays black whatever was drawn.
        // The check does not depend on ExpectedBars.
        if (y % 5 == 4) {
          ASSERT_EQ(buffer.Pixel(x, y), clBlack) << "the fifth row of every cell";
        }
      }
    }
    EXPECT_GT(redInCaption, 50);
  }
}

TEST(DrawBomb, EachBarHeightDrawsItsShape) {
  // Find a cell of every height in a seeded field and check its picture.
  TBitmap buffer(466, 489);
  ClearBuffer(buffer, clBlack);
  TRandom random, replay;
  random.SetSeed(99), replay.SetSeed(99);
  DrawBomb(buffer.Canvas(), 400, 400, random);
  std::set<int> seen;
  for (int i = 0; i <= 40; ++i) {
    for (int j = 0; j <= 80; ++j) {
      // The draw comes before the skip below, so replay stays in step with the generator that
      // DrawBomb used.
      const int r = static_cast<int>(replay.Next(5));
      const int x0 = 10 * i, y0 = 5 * j;
      if (x0 + 10 > 400 || y0 + 5 > 400 || y0 < 80) continue;  // visible cells below the caption
      seen.insert(r);
      const TColor middle = buffer.Pixel(x0 + 5, y0 + 1);
      const TColor top = buffer.Pixel(x0 + 5, y0);
      if (r == 0) {
        EXPECT_EQ(top, clBlack);
      } else if (r == 1) {
        EXPECT_EQ(top, clGray);
        EXPECT_EQ(middle, clBlack);
      } else if (r == 2) {
        EXPECT_EQ(middle, clGray);
      } else {
        EXPECT_EQ(middle, clBlack) << "outlined bars have a black inside";
        EXPECT_EQ(buffer.Pixel(x0, y0 + 1), clGray);
        // The bottom edge is row 2 of the cell for height 3 and row 3 for height 4.
        EXPECT_EQ(buffer.Pixel(x0 + 5, y0 + r - 1), clGray);
      }
    }
  }
  // Without this, a height that never came up would go unchecked unnoticed.
  EXPECT_EQ(seen.size(), 5u);
}

TEST(DrawBomb, DrawsAreUniformOverZeroToFour) {
  TRandom random;
  random.SetSeed(7);
  int counts[5] = {};
  // Four fields' worth of draws, 13284, so each value is expected 2656.8 times. A count of 2700
  // would add 43.2 squared / 2656.8, about 0.7, to the sum.
  const int draws = 3321 * 4;
  for (int k = 0; k < draws; ++k) ++counts[random.Next(5)];
  double chiSquared = 0;
  for (int c : counts) chiSquared += std::pow(c - draws / 5.0, 2) / (draws / 5.0);
  EXPECT_LT(chiSquared, 18.47) << "chi-squared, 4 degrees of freedom, p = 0.001";
}

TEST(DrawBomb, UnseededFieldsDiffer) {
  TRandom first, second;
  // The two calls follow each other at once, so they must give different sequences even without
  // time passing between them.
  first.Randomize();
  second.Randomize();
  TBitmap a(466, 489), b(466, 489);
  DrawBomb(a.Canvas(), 400, 400, first);
  DrawBomb(b.Canvas(), 400, 400, second);
  int differing = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x) differing += a.Pixel(x, y) != b.Pixel(x, y);
  }
  EXPECT_GT(differing, 1000);
}

// The frames around a change of state show the state after the frame's step.
TEST_F(GameTest, FrameOrderAroundStateChanges) {
  WriteBackground();
  TStageRecord stage;
  stage.PlanetHigh = 0;
  stage.Planets[0] = Planet(60, 60, 20, 1);
  stage.Goal = Circle(390, 10, 5);
  WriteStage("St2.txt", stage);
  TKelvaro& game = Start();
  Press(200, 200);
  const TSize ready = CaptionBox("Ready?", 30);
  auto aquaInReadyBox = [&] { return CountShown(clAqua, 0, 0, ready.cx, ready.cy); };
  for (int frame = 1; frame <= 30; ++frame) {
    Frames(1);
    EXPECT_GT(aquaInReadyBox(), 0) << "frame " << frame << " of the countdown shows Ready?";
  }
  // The state has already changed when the thirtieth frame returns, yet that frame still showed
  // Ready?. The caption disappears with the next one.
  EXPECT_EQ(game.State, gsPlay);
  Frames(1);
  EXPECT_EQ(aquaInReadyBox(), 0);
  while (game.State == gsPlay) Frames(1);
  ASSERT_EQ(game.State, gsBomb);
  EXPECT_EQ(CountShown(clBlack, 0, 0, 400, 400), 400 * 400) << "the crash frame is all black";
  Frames(1);
  // Counting from row 100 keeps the caption at the top out of the result.
  EXPECT_GT(CountShown(clGray, 0, 100, 400, 400), 1000) << "the next frame shows the bars";
}

TEST_F(GameTest, GoalFrameShowsThePlayfieldWithoutACaption) {
  WriteBackground();
  TStageRecord stage;
  stage.PlanetHigh = 0;
  stage.Planets[0] = Planet(300, 300, 20, 1);
  stage.Goal = Circle(30, 30, 10);
  WriteStage("St2.txt", stage);
  TKelvaro& game = Start();
  // Setting the state directly skips the title and the countdown.
  game.State = gsPlay;
  while (game.State == gsPlay) Frames(1);
  ASSERT_EQ(game.State, gsComplete);
  const TSize complete = CaptionBox("Complete!!", 30);
  auto yellow = [&] { return CountShown(clYellow, 0, 0, complete.cx, complete.cy); };
  // The frame that reaches the goal still has the look of play, although State is already
  // gsComplete; the caption follows one frame later.
  EXPECT_EQ(yellow(), 0);
  EXPECT_EQ(Shown(30, 20), clBlue) << "the goal is drawn";
  Frames(1);
  EXPECT_GT(yellow(), 0);
}

}  // namespace
