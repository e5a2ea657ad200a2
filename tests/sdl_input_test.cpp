// The game window's input as SDL delivers it, under SDL's dummy video
// driver: whatever the window system raises for the game window goes into
// the one bounded queue as SDL raises it, so a flood that arrives while the
// loop is held up leaves the game at most the queue's bound of presses, the
// first ones, each with its release.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/input_queue.h"
#include "platform/sdl_input.h"

namespace {

SDL_Event Button(Uint32 type, Uint32 window, int x) {
  SDL_Event event{};
  event.button.type = type;
  event.button.windowID = window;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = x;
  event.button.y = 7;
  return event;
}

TEST(SdlInput, AFloodRaisedAtOnceLeavesTheFirstPressesUpToTheBound) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("Kelvaro", 0, 0, 450, 450, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  std::vector<std::string> taken;
  {
    TSdlInput input;
    input.Start(window, 1);
    const Uint32 id = SDL_GetWindowID(window);
    constexpr int kFlood = 3 * static_cast<int>(TInputQueue::kMaxPresses);
    for (int i = 0; i < kFlood; ++i) {
      SDL_Event down = Button(SDL_MOUSEBUTTONDOWN, id, i), up = Button(SDL_MOUSEBUTTONUP, id, i);
      SDL_PushEvent(&down);
      SDL_PushEvent(&up);
    }
    for (TPlatformEvent event; input.Poll(event);) {
      taken.push_back((event.kind == TPlatformEvent::Kind::MouseDown ? "down " : "up ") + std::to_string(event.x));
    }
  }
  // The input took over the quit signals; the test program gets them back.
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGINT, SIG_DFL);
  SDL_DestroyWindow(window);
  SDL_Quit();
  ASSERT_EQ(taken.size(), 2 * TInputQueue::kMaxPresses);
  for (std::size_t i = 0; i < TInputQueue::kMaxPresses; ++i) {
    EXPECT_EQ(taken[2 * i], "down " + std::to_string(i));
    EXPECT_EQ(taken[2 * i + 1], "up " + std::to_string(i));
  }
}

}  // namespace
