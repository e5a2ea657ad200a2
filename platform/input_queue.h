// The events waiting for the loop's turns, between the window system and the
// application. The window backend moves everything the window system has
// delivered into it at once, and the loop takes one event per turn, so a
// flood of presses costs the window system no round trip per press and the
// program no memory beyond the queue's fixed bound. A quit request never
// waits behind presses. Like the loop, it runs on the GUI thread only.
#pragma once

#include <array>
#include <cstddef>
#include <deque>

#include "backend.h"

class TInputQueue {
 public:
  // Presses kept waiting at most; further ones are dropped, each with its
  // release. At twenty frames a second the game takes presses far faster
  // than any window system delivers them, so the bound is reached only
  // when the loop itself is held up.
  static constexpr std::size_t kMaxPresses = 1024;

  // Called by the backend for each event the window system delivered, in
  // order. A quit request is kept apart and wins over everything queued; a
  // repaint request waits only once; a release is kept only when the press
  // of that button was, so presses and releases stay paired; everything
  // else (Kind::Other) is dropped.
  void Push(const TPlatformEvent& event);

  // Called by the backend's PollEvent: the quit request if one came (again
  // on every later call), else the oldest waiting event. False when nothing
  // waits.
  bool Pop(TPlatformEvent& event);

  // Called by the backend after an error box: every press and release still
  // waiting is dropped, as if it had come while the box was open, and for
  // each button the game saw go down and not yet up a release at (x, y) is
  // queued, so no paint box goes on holding the pointer.
  void DropPressesAfterBox(int x, int y);

  bool QuitRequested() const { return quit_; }
  bool Empty() const { return !quit_ && waiting_.empty(); }
  std::size_t Waiting() const { return waiting_.size(); }
  // Presses dropped because kMaxPresses were waiting, since the start.
  std::size_t DroppedPresses() const { return droppedPresses_; }

 private:
  static constexpr std::size_t kButtons = 3;
  static std::size_t Index(TMouseButton button) { return static_cast<std::size_t>(button); }
  void PushButton(const TPlatformEvent& event);

  std::deque<TPlatformEvent> waiting_;
  bool quit_ = false;
  bool exposeWaiting_ = false;
  std::size_t pressesWaiting_ = 0;
  std::size_t droppedPresses_ = 0;
  std::array<bool, kButtons> downInQueue_{};  // a press of it went in, its release not yet
  std::array<bool, kButtons> downForGame_{};  // the game took a press of it, not yet its release
};
