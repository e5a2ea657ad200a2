// The SDL backend's Windows side: a 1 ms timer for the frame's pause, the
// window's outer corner and size from Windows itself, the monitor's DPI for
// the scale factor, and Windows' own error box (error_box_win32.cpp) for a
// start that failed.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <mmsystem.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/error_box_window.h"
#include "platform/sdl_system.h"
#include "platform/window_handle_win32.h"

HWND WindowHandle(SDL_Window* window) {
  if (window == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WINDOWS) return nullptr;
  return info.info.win.window;
}

// Windows wakes a sleeping thread on its timer's tick, 15.6 ms by default,
// which would stretch every 50 ms pause to 62.5 ms.
void BeginPreciseSleep() { timeBeginPeriod(1); }

void EndPreciseSleep() { timeEndPeriod(1); }

void SleepUntil(std::chrono::steady_clock::time_point end) { std::this_thread::sleep_until(end); }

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

// GetDpiForWindow (Windows 10, version 1607, and later) follows the window's
// monitor; older systems give the screen's DPI, which is what a DPI-aware
// program sees there.
double MonitorDpi(SDL_Window* window) {
  using TGetDpiForWindow = UINT(WINAPI*)(HWND);
  const HWND handle = WindowHandle(window);
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const FARPROC found = user32 != nullptr ? GetProcAddress(user32, "GetDpiForWindow") : nullptr;
  if (handle != nullptr && found != nullptr) {
    const auto getDpi = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void (*)()>(found));
    if (const UINT dpi = getDpi(handle); dpi != 0) return dpi;
  }
  const HDC screen = GetDC(nullptr);
  if (screen == nullptr) return 96;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// SDL draws the boxes of the window surface into the window through GDI.
bool UpdateWindowBoxes(SDL_Window* window, const SDL_Rect* boxes, int count) {
  return SDL_UpdateWindowSurfaceRects(window, boxes, count) == 0;
}

std::string SystemVideoDrivers() { return "windows"; }

// SDL puts the window on the screen that holds its place, as Windows does.
void PrepareSystemVideo() {}

std::string NoWindowSystemMessage() {
  return std::string("no display: Windows' video driver did not start (") + SDL_GetError() + ")";
}

// The box of a program that has no window: modal to the whole program.
void ShowStartFailureBox(const std::string& caption, const std::string& text) {
  RunErrorBox(TErrorBoxOwner{}, caption, text);
}

// The C runtime's signals: SIGINT comes from a console's Ctrl+C, SIGTERM
// only from raise. signal() tells the old handler only by replacing it, so an
// ignored one is put back.
void CatchQuitSignals(void (*onQuit)(int)) {
  for (const int signal : {SIGTERM, SIGINT}) {
    if (std::signal(signal, onQuit) == SIG_IGN) std::signal(signal, SIG_IGN);
  }
}
