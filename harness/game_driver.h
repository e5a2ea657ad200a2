// Plays the real game form on the headless backend, one frame or one press
// at a time, and checks after each of them that the game record still holds
// its invariants and that the state only moved along the game's transitions.
// The game fuzz target drives it with decoded bytes, the monkey test with
// random actions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "app/kelvaro.h"
#include "harness/headless_game.h"
#include "motion/motion.h"

namespace harness {

// The playfield's place in the client area, from the form description.
constexpr int FieldLeft = PaintBox1Bounds.Left, FieldTop = PaintBox1Bounds.Top;
constexpr int FieldSize = PaintBox1Bounds.Width;
constexpr std::int32_t AfterLastStage = StageSlots - 1;  // StageIndex once the game is over

inline std::string Field(const char* name, std::int64_t value) {
  return std::string(name) + " = " + std::to_string(value);
}

// The first invariant of the game record that is broken, or "" when all hold.
// Checked between frames and presses, never in the middle of one.
inline std::string BrokenInvariant(const TKelvaro& game) {
  if (game.PlanetHigh > PlanetSlots - 1) return Field("PlanetHigh", game.PlanetHigh) + ", above the last slot";
  if (game.State < gsPlay || game.State > gsAllClear) return Field("State", game.State) + ", not a game state";
  if (game.StageIndex < 0 || game.StageIndex > AfterLastStage) return Field("StageIndex", game.StageIndex);
  if (game.Ball.DX != 0 || game.Ball.DY != 0) {
    return "the ball's DX, DY are " + std::to_string(game.Ball.DX) + ", " + std::to_string(game.Ball.DY) +
           " between frames";
  }
  if (game.Countdown < 0 || game.Countdown > CountdownFrames) return Field("Countdown", game.Countdown);
  if ((game.StageIndex == AfterLastStage) != (game.State == gsAllClear)) {
    return Field("StageIndex", game.StageIndex) + " with " + Field("State", game.State) +
           ": stage 11 comes only with the closing screen";
  }
  // The ball moves only while inside the field (a step that leaves it
  // crashes), so it can never get further than one step past the edge.
  const std::int64_t reach = std::int64_t{game.Ball.Radius} + MostPullPerStep;
  const auto strayed = [reach](std::int32_t v) { return v < -reach || v > FieldSize + reach; };
  if (strayed(game.Ball.X) || strayed(game.Ball.Y)) {
    return "the ball strayed to " + std::to_string(game.Ball.X) + ", " + std::to_string(game.Ball.Y);
  }
  return {};
}

// What a stage reset leaves when its load fails: the bodies of the reset
// and nothing from the file. "" when the record holds exactly that. The
// values are written out here, not taken from the stage code, so that a
// wrong reset value there is caught rather than agreed with.
inline std::string BrokenResetValues(const TKelvaro& game) {
  const TBody& ball = game.Ball;
  const TBody& goal = game.Goal;
  if (ball.X != 0 || ball.Y != 0 || ball.Radius != 5) return "the ball is not at its start after a failed load";
  if (goal.X != 50 || goal.Y != 50 || goal.DX != 0 || goal.DY != 0 || goal.Radius != 10) {
    return "the goal is not the reset goal after a failed load";
  }
  if (game.PlanetHigh != 4) return Field("PlanetHigh", game.PlanetHigh) + " after a failed load, not 4";
  for (int i = 0; i <= 4; ++i) {
    const TBody& planet = game.Planets[i];
    if (planet.X != 0 || planet.Y != 0 || planet.DX != 0 || planet.DY != 0 || planet.Radius != 20 ||
        planet.Attract != 1) {
      return "planet " + std::to_string(i) + " is not the reset planet after a failed load";
    }
  }
  return {};
}

// Whether one frame (or one press) may take the game from state `from` to
// state `to`. Frames: play may crash or clear, the countdown may start
// play. Presses: the title and a crash lead to the countdown, a cleared
// stage to the countdown or the end; a crash stays when its retry fails.
inline bool FrameMayMove(std::int32_t from, std::int32_t to) {
  if (from == to) return true;
  return (from == gsPlay && (to == gsBomb || to == gsComplete)) || (from == gsReady && to == gsPlay);
}

inline bool PressMayMove(std::int32_t from, std::int32_t to) {
  if (from == to) return from != gsTitle && from != gsComplete;
  return (from == gsTitle && to == gsReady) || (from == gsBomb && to == gsReady) ||
         (from == gsComplete && (to == gsReady || to == gsAllClear));
}

class TGameDriver {
 public:
  // Called with the first broken rule; the driver checks nothing after it.
  using TViolation = std::function<void(const std::string& what)>;

  // Starts the game in the current directory (Bk.bmp and the stage files are
  // read from there) with the crash screen's generator seeded by `seed`.
  TGameDriver(TViolation onViolation, std::uint64_t seed);

  const TKelvaro& Game() const { return run_.Game(); }
  const THeadlessBackend& Backend() const { return run_.Backend(); }
  bool Broken() const { return broken_; }
  long FramesRun() const { return frames_; }

  // Runs `count` frames, checking after each.
  void Frames(long count);

  // A press and release of `button` at client pixel (x, y), as two events.
  void Click(int x, int y, TMouseButton button) {
    Down(x, y, button);
    Up(x, y, button);
  }

  // A press alone: with the left button held, later presses of other
  // buttons reach the playfield wherever they happen.
  void Down(int x, int y, TMouseButton button);
  void Up(int x, int y, TMouseButton button) { Event({TPlatformEvent::Kind::MouseUp, button, x, y}); }
  // The window system asks for a repaint; the background shows until the next frame.
  void Expose() { Event({TPlatformEvent::Kind::Expose}); }

  // The client pixel of live or spare planet slot `slot`'s centre, moved by
  // (dx, dy), held to the coordinates a window system can report.
  std::pair<int, int> PlanetPoint(int slot, int dx, int dy) const;

 private:
  void Event(const TPlatformEvent& event);
  void Transition(const char* what, std::int32_t before);
  void Expect(const std::string& broken);

  THeadlessGame run_;
  TViolation onViolation_;
  bool broken_ = false;
  long frames_ = 0;
};

}  // namespace harness
