/*
 * Drives a headless game one turn at a time and checks its record after start-up and after each
 * turn. Frames, presses and other events note the state beforehand, run the turn, then hand any
 * complaint to Expect, where an empty string means nothing is wrong. The first complaint is
 * reported and sets broken_, after which these calls do nothing.
 */
#include "harness/game_driver.h"

#include <algorithm>

namespace harness {

TGameDriver::TGameDriver(TViolation onViolation, std::uint64_t seed) : onViolation_(std::move(onViolation)) {
  const TKelvaro& game = run_.Start(seed);
  if (game.State == gsTitle && !run_.Backend().errorBoxes.empty()) Expect(BrokenResetValues(game));
  Expect(BrokenInvariant(game));
}

void TGameDriver::Frames(long count) {
  const TKelvaro& game = run_.Game();
  for (long i = 0; i < count && !broken_; ++i) {
    // Copied, because `game` is a live reference that shows the new values once the turn has run.
    const std::int32_t before = game.State;
    const std::int32_t stage = game.StageIndex;
    run_.Turn();
    ++frames_;
    if (!FrameMayMove(before, game.State)) Transition("a frame", before);
    if (game.StageIndex != stage) Expect("a frame changed StageIndex");
    Expect(BrokenInvariant(game));
  }
}

void TGameDriver::Down(int x, int y, TMouseButton button) {
  if (broken_) return;
  const TKelvaro& game = run_.Game();
  THeadlessBackend& backend = run_.Backend();
  const std::int32_t before = game.State;
  const std::int32_t stage = game.StageIndex;
  const std::size_t boxes = backend.errorBoxes.size();
  backend.PushPress(x, y, button);
  run_.Turn();
  // A press that changes none of these three is not put to PressMayMove, so one without effect
  // passes in any state.
  const bool reachedField = game.State != before || game.StageIndex != stage || backend.errorBoxes.size() != boxes;
  if (reachedField && !PressMayMove(before, game.State)) Transition("a press", before);
  if (game.StageIndex != stage && game.StageIndex != stage + 1) Expect("a press skipped a stage");
  if (backend.errorBoxes.size() != boxes) Expect(BrokenResetValues(game));
  Expect(BrokenInvariant(game));
}

std::pair<int, int> TGameDriver::PlanetPoint(int slot, int dx, int dy) const {
  const TBody& planet = Game().Planets[static_cast<std::size_t>(slot % PlanetSlots)];
  // Summed in 64 bits before clamping, since a planet may sit anywhere in the 32-bit range: X =
  // 2147483647 with dx = 127 gives 32767 instead of overflowing.
  const auto clamp = [](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -32768, 32767)); };
  return {clamp(std::int64_t{planet.X} + run_.ClientX(0) + dx), clamp(std::int64_t{planet.Y} + run_.ClientY(0) + dy)};
}

void TGameDriver::Event(const TPlatformEvent& event) {
  if (broken_) return;
  const TKelvaro& game = run_.Game();
  const std::int32_t before = game.State;
  run_.Backend().events.push_back(event);
  run_.Turn();
  if (game.State != before) Transition("a release or repaint", before);
  Expect(BrokenInvariant(game));
}

void TGameDriver::Transition(const char* what, std::int32_t before) {
  Expect(std::string(what) + " moved the state from " + std::to_string(before) + " to " +
         std::to_string(run_.Game().State));
}

void TGameDriver::Expect(const std::string& broken) {
  if (broken.empty() || broken_) return;
  broken_ = true;
  // Counts only turns run by Frames, not those of presses or events.
  onViolation_(broken + " (after " + std::to_string(frames_) + " frames)");
}

}  // namespace harness
