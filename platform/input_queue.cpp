#include "platform/input_queue.h"

#include <algorithm>

void TInputQueue::Push(const TPlatformEvent& event) {
  switch (event.kind) {
    case TPlatformEvent::Kind::Quit: quit_ = true; break;
    case TPlatformEvent::Kind::Expose:
      // One repaint shows the whole picture, however many were asked for.
      if (exposeWaiting_) break;
      exposeWaiting_ = true;
      waiting_.push_back(event);
      break;
    case TPlatformEvent::Kind::MouseDown:
    case TPlatformEvent::Kind::MouseUp: PushButton(event); break;
    case TPlatformEvent::Kind::Other: break;
  }
}

// A dropped press leaves its button up as far as the queue knows, so its
// release, which the window system sends later, is dropped too. Releases
// that pass are each paired with a press that went in, so they stay within
// the presses' bound.
void TInputQueue::PushButton(const TPlatformEvent& event) {
  bool& down = downInQueue_[Index(event.button)];
  if (event.kind == TPlatformEvent::Kind::MouseUp) {
    if (!down) return;
    down = false;
    waiting_.push_back(event);
    return;
  }
  if (pressesWaiting_ >= kMaxPresses) {
    ++droppedPresses_;
    return;
  }
  down = true;
  ++pressesWaiting_;
  waiting_.push_back(event);
}

bool TInputQueue::Pop(TPlatformEvent& event) {
  if (quit_) {
    event = TPlatformEvent{TPlatformEvent::Kind::Quit};
    return true;
  }
  if (waiting_.empty()) return false;
  event = waiting_.front();
  waiting_.pop_front();
  switch (event.kind) {
    case TPlatformEvent::Kind::Expose: exposeWaiting_ = false; break;
    case TPlatformEvent::Kind::MouseDown:
      --pressesWaiting_;
      downForGame_[Index(event.button)] = true;
      break;
    case TPlatformEvent::Kind::MouseUp: downForGame_[Index(event.button)] = false; break;
    default: break;
  }
  return true;
}

void TInputQueue::DropPressesAfterBox(int x, int y) {
  std::erase_if(waiting_, [](const TPlatformEvent& event) {
    return event.kind == TPlatformEvent::Kind::MouseDown || event.kind == TPlatformEvent::Kind::MouseUp;
  });
  pressesWaiting_ = 0;
  for (TMouseButton button : {TMouseButton::mbLeft, TMouseButton::mbRight, TMouseButton::mbMiddle}) {
    downInQueue_[Index(button)] = false;
    if (downForGame_[Index(button)]) waiting_.push_back({TPlatformEvent::Kind::MouseUp, button, x, y});
  }
}
