/*
 * Drives the real application loop turn by turn over an in-memory backend; Start has to come
 * first, because Press dereferences the form pointer that it fills.
 */
#include "harness/headless_game.h"

#include <stdexcept>

namespace harness {

THeadlessGame::THeadlessGame() : application_(std::make_unique<TApplication>(backend_)) { application_->Initialize(); }

THeadlessGame::~THeadlessGame() = default;

TKelvaro& THeadlessGame::Start(std::uint64_t seed) {
  application_->CreateForm(game_);
  game_->Random.SetSeed(seed);
  application_->ShowMainForm();
  return *game_;
}

void THeadlessGame::Frames(long count) {
  for (long i = 0; i < count; ++i) {
    if (!backend_.events.empty()) throw std::logic_error("an event waits: the next turn would not be a frame");
    application_->ProcessTurn();
  }
}

void THeadlessGame::Press(int x, int y, TMouseButton button) {
  backend_.PushPress(ClientX(x), ClientY(y), button);
  // Both events are queued before any turn runs, then drained, so a following Frames call finds
  // none waiting.
  backend_.PushRelease(ClientX(x), ClientY(y), button);
  while (!backend_.events.empty()) application_->ProcessTurn();
}

}  // namespace harness
