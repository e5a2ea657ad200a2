// The SDL backend's Linux side: timer slack for the frame's pause, the
// window systems that SDL may use, the X screen it opens the window on, and
// no D-Bus session started for SDL.
#include <SDL.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/sdl_system.h"

// The kernel may let a sleep overrun by its timer slack (50 us by default);
// the frame's 50 ms pause is the game's pacing, so ask for the least slack.
void BeginPreciseSleep() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

void EndPreciseSleep() {}

void SleepUntil(std::chrono::steady_clock::time_point end) { std::this_thread::sleep_until(end); }

// SDL places an X11 window by its frame's corner under a window manager.
void PlaceOuterCorner(SDL_Window*, int, int) {}

std::optional<TSize> SystemOuterSize(SDL_Window*) { return std::nullopt; }

// X11, or Wayland where a Wayland display is named.
std::string SystemVideoDrivers() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland != nullptr && *wayland != '\0' ? "x11,wayland" : "x11";
}

namespace {

// Whether an X display name ("[host]:display[.screen]", as Xlib reads it)
// names a screen other than the first.
bool NamesALaterScreen(const char* display) {
  const char* colon = display != nullptr ? std::strrchr(display, ':') : nullptr;
  if (colon == nullptr) return false;
  const char* at = colon + 1;
  while (*at >= '0' && *at <= '9') ++at;
  if (at == colon + 1 || *at != '.') return false;
  bool later = false;
  for (++at; *at != '\0'; ++at) {
    if (*at < '0' || *at > '9') return false;
    later = later || *at != '0';
  }
  return later;
}

// SDL connects to the desktop's D-Bus session bus. libdbus looks for it in
// DBUS_SESSION_BUS_ADDRESS, then at $XDG_RUNTIME_DIR/bus; failing both it
// would start one through dbus-launch (a process left behind, or a dozen
// failed starts where it is not installed). The game uses nothing of
// D-Bus, so only then is it given the address "disabled:", which libdbus
// refuses at once, without a process; a desktop's own bus is used as before.
void DisableSessionBusLaunch() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat bus {};
  if (runtime != nullptr && *runtime != '\0' && stat((std::string(runtime) + "/bus").c_str(), &bus) == 0) return;
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

}  // namespace

// The window surface is the window's shared image in the X server: SDL
// copies each box into the window and waits until the server has them.
bool UpdateWindowBoxes(SDL_Window* window, const SDL_Rect* boxes, int count) {
  return SDL_UpdateWindowSurfaceRects(window, boxes, count) == 0;
}

// SDL's X11 driver lists the outputs of every screen of the server and puts
// a window on the first one whose area holds its place, which is always an
// output of screen 0, since every screen's area starts at (0, 0). Without
// RandR it knows only the screen that DISPLAY names, and opens every window
// there; so it goes without RandR when that screen is another.
void PrepareSystemVideo() {
  if (NamesALaterScreen(std::getenv("DISPLAY"))) SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
  DisableSessionBusLaunch();
}

// "No display" only where no X server answers. SDL's X11 driver says "No
// available displays" once it has reached the server and found no output
// with a mode on any of its screens (all of them turned off, as `xrandr
// --fb` does to those a smaller screen leaves out): the server answers, but
// there is nothing to show a window on.
std::string NoWindowSystemMessage() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return "no display: DISPLAY is not set";
  if (std::strstr(SDL_GetError(), "No available displays") != nullptr) {
    return "the display has no screen to show the window on";
  }
  return std::string("no display: cannot open the X display \"") + display + "\"";
}

// Standard error is where a Linux program says what went wrong.
void ShowStartFailureBox(const std::string&, const std::string&) {}

namespace {

void CatchQuitSignal(int signal, void (*onQuit)(int)) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = onQuit;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchQuitSignals(void (*onQuit)(int)) {
  CatchQuitSignal(SIGTERM, onQuit);
  CatchQuitSignal(SIGINT, onQuit);
}
