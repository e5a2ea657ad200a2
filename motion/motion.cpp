#include "motion/motion.h"

#include <cmath>
#include <cstdlib>

std::int64_t RoundHalfEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

// Differences of 32-bit coordinates need 33 bits and their squares 66, so the
// sum is formed in 128 bits; below 2^53 the double conversion is exact and the
// rounded root matches the integer rule k(k-1) < n <= k(k+1).
__extension__ typedef unsigned __int128 TUInt128;

std::int64_t Distance(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
  const auto dx = static_cast<TUInt128>(std::llabs(x1 - x2));
  const auto dy = static_cast<TUInt128>(std::llabs(y1 - y2));
  const TUInt128 n = dx * dx + dy * dy;
  return RoundHalfEven(std::sqrt(static_cast<double>(n)));
}

namespace {

bool Touches(std::int64_t distance, std::int64_t threshold) { return distance < threshold; }

bool OutsideField(const TBody& ball, std::int64_t width, std::int64_t height) {
  const std::int64_t x = ball.X, y = ball.Y, r = ball.Radius;
  return width + r < x || x + r < 0 || height + r < y || y + r < 0;
}

}  // namespace

int HitTest(const TGameRecord& game, int fieldWidth, int fieldHeight) {
  int result = -1;
  for (int i = 0; i <= game.PlanetHigh; ++i) {
    const TBody& planet = game.Planets[i];
    const std::int64_t threshold = std::int64_t{planet.Radius} + game.Ball.Radius;
    if (Touches(Distance(game.Ball.X, game.Ball.Y, planet.X, planet.Y), threshold)) result = i;
  }
  if (OutsideField(game.Ball, fieldWidth, fieldHeight)) result = 99;
  return result;
}

bool GoalReached(const TGameRecord& game) {
  const std::int64_t threshold = std::int64_t{game.Ball.Radius} + game.Goal.Radius;
  return Touches(Distance(game.Ball.X, game.Ball.Y, game.Goal.X, game.Goal.Y), threshold);
}

bool PlanetUnderPointer(const TBody& planet, int x, int y) {
  return Touches(Distance(x, y, planet.X, planet.Y), planet.Radius);
}

void FlipPlanetsUnderPointer(TGameRecord& game, int x, int y) {
  for (int i = 0; i <= game.PlanetHigh; ++i) {
    if (PlanetUnderPointer(game.Planets[i], x, y)) game.Planets[i].Attract ^= 1;
  }
}

namespace {

// One planet's term on one axis: the pull strength times the integer
// difference over the rounded distance, rounded by itself before anything is
// summed.
std::int32_t PullTerm(std::int64_t difference, std::int64_t distance) {
  return static_cast<std::int32_t>(
      RoundHalfEven(static_cast<double>(PullStrength * difference) / static_cast<double>(distance)));
}

}  // namespace

void StepBall(TGameRecord& game, int fieldWidth, int fieldHeight) {
  TBody& ball = game.Ball;
  for (int i = 0; i <= game.PlanetHigh; ++i) {
    const TBody& planet = game.Planets[i];
    const std::int64_t d = Distance(ball.X, ball.Y, planet.X, planet.Y);
    // A planet in the ball's column pulls on neither axis; this also keeps
    // the divisor away from zero.
    if (planet.X == ball.X) continue;
    const std::int32_t qx = PullTerm(std::int64_t{planet.X} - ball.X, d);
    const std::int32_t qy = PullTerm(std::int64_t{planet.Y} - ball.Y, d);
    if (planet.Attract != 0) {
      ball.DX += qx, ball.DY += qy;
    } else {
      ball.DX -= qx, ball.DY -= qy;
    }
  }
  ball.X += ball.DX;
  ball.Y += ball.DY;
  if (HitTest(game, fieldWidth, fieldHeight) != -1) game.State = gsBomb;
  ball.DX = 0;
  ball.DY = 0;
  if (GoalReached(game)) game.State = gsComplete;
}
