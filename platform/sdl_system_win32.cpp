// The SDL backend's Windows side: a 1 ms timer for the frame's pause, the
// window's outer corner and size from Windows itself, and Windows' own error
// box with its stop icon, in place of the box that Linux draws itself.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <mmsystem.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>

#include "platform/error_box_x11.h"
#include "platform/sdl_system.h"
#include "platform/wide_text_win32.h"

namespace {

HWND WindowHandle(SDL_Window* window) {
  if (window == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

// Modal to the game's window once it is shown; before that, to the whole
// program, which has no other window. False when no box could be shown.
bool ShowStopBox(HWND owner, const std::string& caption, const std::string& text) {
  const UINT style = MB_OK | MB_ICONSTOP | (owner != nullptr ? MB_APPLMODAL : MB_TASKMODAL);
  return MessageBoxW(owner, WideText(text).c_str(), WideText(caption).c_str(), style) != 0;
}

}  // namespace

// Windows wakes a sleeping thread on its timer's tick, 15.6 ms by default,
// which would stretch every 50 ms pause to 62.5 ms.
void BeginPreciseSleep() { timeBeginPeriod(1); }

void EndPreciseSleep() { timeEndPeriod(1); }

// SDL places a Windows window by its client area; the game's position is
// that of the frame's corner.
void PlaceOuterCorner(SDL_Window* window, int left, int top) {
  if (HWND handle = WindowHandle(window)) {
    SetWindowPos(handle, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

std::optional<TSize> SystemOuterSize(SDL_Window* window) {
  HWND handle = WindowHandle(window);
  RECT outer;
  if (handle == nullptr || GetWindowRect(handle, &outer) == 0) return std::nullopt;
  return TSize{static_cast<int>(outer.right - outer.left), static_cast<int>(outer.bottom - outer.top)};
}

// SDL on Windows has no D-Bus to be told about.
void PrepareVideoStart() {}

std::string SystemVideoDrivers() { return "windows"; }

std::string NoWindowSystemReason() { return std::string("Windows' video driver did not start (") + SDL_GetError() + ")"; }

void ShowStartFailureBox(const std::string& caption, const std::string& text) { ShowStopBox(nullptr, caption, text); }

// Windows runs the box's own message loop: the game's window takes no input
// meanwhile, and the owner is repainted by Windows itself as far as it keeps
// the picture, so the owner's repaint is not needed here. SIGTERM does not exist.
TErrorBoxEnd RunErrorBox(const TErrorBoxOwner& owner, const std::string& caption, const std::string& text) {
  const HWND parent = owner.shown ? WindowHandle(owner.window) : nullptr;
  return ShowStopBox(parent, caption, text) ? TErrorBoxEnd::Dismissed : TErrorBoxEnd::NotShown;
}

// The C runtime's signals: SIGINT comes from a console's Ctrl+C, SIGTERM
// only from raise. signal() tells the old handler only by replacing it, so an
// ignored one is put back.
void CatchQuitSignals(void (*onQuit)(int)) {
  for (const int signal : {SIGTERM, SIGINT}) {
    if (std::signal(signal, onQuit) == SIG_IGN) std::signal(signal, SIG_IGN);
  }
}
