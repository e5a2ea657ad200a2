// The game's geometry and physics: the rounded distance, the contact tests
// and the pull step that moves the ball once per play frame.
#pragma once

#include <cstdint>

#include "stage/game_record.h"

// The one rounding rule of the game: nearest integer, an exact half to the
// even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2), as the floating-point unit
// rounds by default. std::round would send halves away from zero.
std::int64_t RoundHalfEven(double value);

// The Euclidean distance of two points rounded to a whole pixel. Computed
// without overflow for any 32-bit coordinates; exact wherever the squared
// sum fits in 31 bits, which covers every position the game itself reaches.
std::int64_t Distance(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);

// -1 when the ball is inside the field and touches no live planet; the
// highest index of a touched planet; 99 when the ball is outside the field.
// fieldWidth and fieldHeight are the paint box's size at the time of the call.
int HitTest(const TGameRecord& game, int fieldWidth, int fieldHeight);

// Whether the ball touches the goal.
bool GoalReached(const TGameRecord& game);

// Whether a press at (x, y) lies on the planet: strictly within its radius.
bool PlanetUnderPointer(const TBody& planet, int x, int y);

// A press in play: every live planet under the pointer flips between
// attracting and repelling (the lowest bit of its Attract byte).
void FlipPlanetsUnderPointer(TGameRecord& game, int x, int y);

// The pull strength: the largest term one planet adds to a pull step on one
// axis, in pixels. The harness's bound on where the ball can get and the
// stage tool's packed pulls follow from it.
constexpr int PullStrength = 3;
// The farthest one pull step moves the ball on one axis: the pull strength
// for each of the planet slots.
constexpr int MostPullPerStep = PullStrength * PlanetSlots;

// One pull step: every live planet pulls or pushes the ball up to
// PullStrength pixels per axis, the ball moves, then a crash sets gsBomb and
// the goal gsComplete. Called by the frame in gsPlay.
void StepBall(TGameRecord& game, int fieldWidth, int fieldHeight);
