// The real game form on the headless backend, driven frame by frame: what
// the program entry does, with the window in memory, presses pushed by the
// caller and sleeping taking no time. Tests, replays, benchmarks, fuzz
// targets and the start-up probe all start the game through it.
#pragma once

#include <cstdint>
#include <memory>

#include "app/kelvaro.h"
#include "platform/headless.h"

namespace harness {

class THeadlessGame {
 public:
  THeadlessGame();
  ~THeadlessGame();
  THeadlessGame(const THeadlessGame&) = delete;
  THeadlessGame& operator=(const THeadlessGame&) = delete;

  // CreateForm as the program entry does (FormCreate reads Bk.bmp and the
  // first stage from the current directory), then the crash screen's
  // generator seeded with `seed` and the window shown, as Run does before
  // its first turn. Called once.
  TKelvaro& Start(std::uint64_t seed = 1);

  // `count` turns of the loop with no event waiting: one frame each. Raises
  // std::logic_error when an event waits, since a turn would take it instead.
  void Frames(long count = 1);

  // A press and release of `button` at playfield (x, y), handled as the
  // loop handles them, between two frames. The client point is found
  // through the form's own PaintBox1 position.
  void Press(int x, int y, TMouseButton button = TMouseButton::mbLeft);

  // The client pixel of playfield (x, y).
  int ClientX(int x) const { return x + game_->PaintBox1.Left; }
  int ClientY(int y) const { return y + game_->PaintBox1.Top; }

  // One turn of the loop, whatever waits: an event or a frame.
  void Turn() { application_->ProcessTurn(); }

  TKelvaro& Game() { return *game_; }
  const TKelvaro& Game() const { return *game_; }
  THeadlessBackend& Backend() { return backend_; }
  const THeadlessBackend& Backend() const { return backend_; }
  TApplication& Application() { return *application_; }

 private:
  THeadlessBackend backend_;
  std::unique_ptr<TApplication> application_;
  TKelvaro* game_ = nullptr;
};

}  // namespace harness
