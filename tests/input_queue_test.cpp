// The queue between the window system and the loop: a quit request comes
// before every waiting press, a flood stays within the bound with presses
// and releases still paired, repaint requests wait once, and an error box
// drops what waited while releasing what the game holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input_queue.h"

namespace {

using Kind = TPlatformEvent::Kind;

TPlatformEvent Press(TMouseButton button = TMouseButton::mbLeft, int x = 10, int y = 20) {
  return {Kind::MouseDown, button, x, y};
}
TPlatformEvent Release(TMouseButton button = TMouseButton::mbLeft, int x = 10, int y = 20) {
  return {Kind::MouseUp, button, x, y};
}

// Everything the queue gives until it is empty, as short words:
// "down0 10 20", "up2 5 5", "expose", "quit".
std::vector<std::string> Drain(TInputQueue& queue, std::size_t most = 100000) {
  std::vector<std::string> taken;
  TPlatformEvent event;
  while (taken.size() < most && queue.Pop(event)) {
    const std::string button = std::to_string(static_cast<int>(event.button));
    const std::string at = " " + std::to_string(event.x) + " " + std::to_string(event.y);
    switch (event.kind) {
      case Kind::MouseDown: taken.push_back("down" + button + at); break;
      case Kind::MouseUp: taken.push_back("up" + button + at); break;
      case Kind::Expose: taken.push_back("expose"); break;
      case Kind::Quit: taken.push_back("quit"); break;
      case Kind::Other: taken.push_back("other"); break;
    }
    if (event.kind == Kind::Quit) break;
  }
  return taken;
}

TEST(InputQueue, KeepsPressesReleasesAndRepaintsInTheirOrder) {
  TInputQueue queue;
  queue.Push(Press(TMouseButton::mbRight, 1, 2));
  queue.Push({Kind::Other});
  queue.Push({Kind::Expose});
  queue.Push(Release(TMouseButton::mbRight, 3, 4));
  queue.Push({Kind::Expose});  // one repaint shows everything: it waits once
  queue.Push(Press(TMouseButton::mbMiddle, -5, 900));
  EXPECT_EQ(Drain(queue), (std::vector<std::string>{"down1 1 2", "expose", "up1 3 4", "down2 -5 900"}));
  EXPECT_TRUE(queue.Empty());
  // A repaint asked for after the last one was taken waits again.
  queue.Push({Kind::Expose});
  EXPECT_EQ(Drain(queue), (std::vector<std::string>{"expose"}));
}

TEST(InputQueue, QuitComesBeforeEveryWaitingPressAndStays) {
  TInputQueue queue;
  for (int i = 0; i < 500; ++i) {
    queue.Push(Press());
    queue.Push(Release());
  }
  queue.Push({Kind::Quit});
  queue.Push(Press());
  EXPECT_TRUE(queue.QuitRequested());
  EXPECT_EQ(Drain(queue, 1), (std::vector<std::string>{"quit"}));
  EXPECT_EQ(Drain(queue, 1), (std::vector<std::string>{"quit"}));
}

TEST(InputQueue, ReleasesWithoutAQueuedPressAreDropped) {
  TInputQueue queue;
  queue.Push(Release(TMouseButton::mbLeft));
  queue.Push(Press(TMouseButton::mbRight));
  queue.Push(Release(TMouseButton::mbMiddle));
  queue.Push(Release(TMouseButton::mbRight));
  queue.Push(Release(TMouseButton::mbRight));
  EXPECT_EQ(Drain(queue), (std::vector<std::string>{"down1 10 20", "up1 10 20"}));
}

// A flood far past the bound: what waits stays within it, each dropped
// press takes its release along, and what is taken is still strictly press,
// release, press, release for every button.
TEST(InputQueue, AFloodStaysWithinTheBoundWithPressesAndReleasesPaired) {
  TInputQueue queue;
  constexpr std::size_t kFlood = 100 * TInputQueue::kMaxPresses;
  for (std::size_t i = 0; i < kFlood; ++i) {
    const auto button = static_cast<TMouseButton>(i % 3);
    queue.Push(Press(button, static_cast<int>(i), 0));
    queue.Push(Release(button, static_cast<int>(i), 1));
    ASSERT_LE(queue.Waiting(), 2 * TInputQueue::kMaxPresses);
  }
  EXPECT_EQ(queue.DroppedPresses(), kFlood - TInputQueue::kMaxPresses);
  const std::vector<std::string> taken = Drain(queue);
  ASSERT_EQ(taken.size(), 2 * TInputQueue::kMaxPresses);
  for (std::size_t i = 0; i < TInputQueue::kMaxPresses; ++i) {
    const std::string button = std::to_string(i % 3), x = std::to_string(i);
    EXPECT_EQ(taken[2 * i], "down" + button + " " + x + " 0");
    EXPECT_EQ(taken[2 * i + 1], "up" + button + " " + x + " 1");
  }
  // Once the game has caught up, presses go in again.
  queue.Push(Press());
  EXPECT_EQ(Drain(queue), (std::vector<std::string>{"down0 10 20"}));
}

// The game took a left press, then an error box came up. What waited behind
// it (the left release, a right press) is dropped; the game gets one left
// release where the pointer is, and the right button's own release, which
// the window system sends later, is dropped with its press.
TEST(InputQueue, AfterABoxWaitingPressesGoAndHeldButtonsAreReleased) {
  TInputQueue queue;
  queue.Push(Press(TMouseButton::mbLeft));
  queue.Push(Release(TMouseButton::mbLeft));
  queue.Push(Press(TMouseButton::mbRight));
  queue.Push({Kind::Expose});
  ASSERT_EQ(Drain(queue, 1), (std::vector<std::string>{"down0 10 20"}));

  queue.DropPressesAfterBox(300, 301);
  queue.Push(Release(TMouseButton::mbRight));
  queue.Push(Press(TMouseButton::mbMiddle, 7, 8));
  EXPECT_EQ(Drain(queue), (std::vector<std::string>{"expose", "up0 300 301", "down2 7 8"}));

  // With nothing held, a box releases nothing.
  queue.Push(Release(TMouseButton::mbMiddle));
  EXPECT_EQ(Drain(queue), (std::vector<std::string>{"up2 10 20"}));
  queue.DropPressesAfterBox(0, 0);
  EXPECT_TRUE(queue.Empty());
}

}  // namespace
