// The game window's icons on Windows: both of them, from Kelvaro.exe's own
// icon resource (app/windows/), at the sizes Windows asks for. At 96 DPI
// those are the 32 and 16 pixel images, the window icon's two pictures;
// SDL alone would give the window one picture for both. Windows has no
// window-manager hints: the window's frame follows its style.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include "platform/window_hints_x11.h"

bool IsX11Window(SDL_Window*) { return false; }

// False, so that SDL's own icon stands in, when the program has no icon
// resource (the test program). The icons live as long as the program.
bool SetGameWindowHints(SDL_Window* window, const TBitmap*, const TBitmap*) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_WINDOWS) return false;
  const HINSTANCE program = GetModuleHandleW(nullptr);
  const auto load = [program](int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(program, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(metricX),
                                         GetSystemMetrics(metricY), LR_DEFAULTCOLOR));
  };
  const HICON big = load(SM_CXICON, SM_CYICON), small = load(SM_CXSMICON, SM_CYSMICON);
  if (big == nullptr || small == nullptr) return false;
  SendMessageW(info.info.win.window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(info.info.win.window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  return true;
}

bool SetErrorBoxHints(SDL_Window*, SDL_Window*) { return false; }
