// The real window on SDL2: the one window of the game, its events (taken in
// by sdl_input.cpp), putting the composed client area on the screen, and the
// error box. Nothing else in the program talks to SDL's video, events or
// message boxes.
#include "platform/sdl_backend.h"

#include <SDL.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "platform/sdl_input.h"

namespace {

// The 0x00BBGGRR pixels of a bitmap as an SDL surface, without copying. SDL
// only reads from it (blit source, icon source), so dropping const is safe.
SDL_Surface* WrapBitmap(const TBitmap& bitmap) {
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return nullptr;
  return SDL_CreateRGBSurfaceWithFormatFrom(const_cast<TColor*>(bitmap.Scanline(0)), bitmap.Width(),
                                            bitmap.Height(), 32, bitmap.Width() * 4,
                                            SDL_PIXELFORMAT_XBGR8888);
}

// The part of a box that lies inside width x height, as an SDL rectangle.
SDL_Rect ClipBox(const TRect& box, int width, int height) {
  const std::int64_t left = std::clamp<std::int64_t>(box.Left, 0, width);
  const std::int64_t top = std::clamp<std::int64_t>(box.Top, 0, height);
  const std::int64_t right = std::clamp<std::int64_t>(box.Right, left, width);
  const std::int64_t bottom = std::clamp<std::int64_t>(box.Bottom, top, height);
  return SDL_Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top)};
}

// Whether the locale that the environment names (what setlocale(LC_ALL, "")
// would pick) exists and has a UTF-8 character type.
bool EnvironmentLocaleIsUtf8() {
  locale_t locale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return false;
  const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  freelocale(locale);
  return utf8;
}

// SDL draws its X11 message box in a child process that takes its locale from
// the environment, and X core fonts draw Japanese only under a UTF-8
// character type: under "C" or a Latin-1 locale the box would show no text at
// all. While one of these lives, the environment names C.UTF-8 if it named
// no UTF-8 locale; the player's setting is put back afterwards. The game has
// one thread, so changing the environment for a moment races with nothing.
class TUtf8MessageBoxLocale {
 public:
  TUtf8MessageBoxLocale() {
    if (EnvironmentLocaleIsUtf8()) return;
    if (const char* previous = std::getenv("LC_ALL")) saved_ = previous;
    setenv("LC_ALL", "C.UTF-8", 1);
    changed_ = true;
  }
  ~TUtf8MessageBoxLocale() {
    if (!changed_) return;
    if (saved_) {
      setenv("LC_ALL", saved_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  TUtf8MessageBoxLocale(const TUtf8MessageBoxLocale&) = delete;
  TUtf8MessageBoxLocale& operator=(const TUtf8MessageBoxLocale&) = delete;

 private:
  bool changed_ = false;
  std::optional<std::string> saved_;
};

void StartVideo() {
  // The default window surface goes through a software OpenGL driver (dozens
  // of threads, a hundred megabytes, a window re-created after the first
  // draw); the plain X11 framebuffer is all a 450 x 450 picture needs.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The press that activates the window is a press like any other.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A desktop window, not a full-screen game: the screen saver and the
  // compositor go on as usual.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw Exception(SDL_GetError());
}

}  // namespace

struct TSdlBackend::TImpl {
  bool videoStarted = false;
  SDL_Window* window = nullptr;
  bool shown = false;
  TSdlInput input;

  bool PresentOnce(const TBitmap& client, const SDL_Rect& box);
};

// Copies the box of the client area to the window surface and shows that box
// only. False when SDL had no valid surface for the window.
bool TSdlBackend::TImpl::PresentOnce(const TBitmap& client, const SDL_Rect& box) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (target == nullptr) return false;
  // SDL's blit swaps red and blue faster than a plain loop of ours does.
  SDL_Surface* source = WrapBitmap(client);
  if (source == nullptr) return false;
  SDL_Rect from = box, to = box;
  const bool copied = SDL_BlitSurface(source, &from, target, &to) == 0;
  SDL_FreeSurface(source);
  return copied && SDL_UpdateWindowSurfaceRects(window, &box, 1) == 0;
}

// The kernel may let a sleep overrun by its timer slack (50 us by default);
// the frame's 50 ms pause is the game's pacing, so ask for the least slack.
TSdlBackend::TSdlBackend() : impl_(std::make_unique<TImpl>()) { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

TSdlBackend::~TSdlBackend() {
  if (impl_->window != nullptr) SDL_DestroyWindow(impl_->window);
  if (impl_->videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
}

void TSdlBackend::CreateWindow(const TWindowDescription& description) {
  if (!impl_->videoStarted) {
    StartVideo();
    impl_->videoStarted = true;
  }
  if (impl_->window != nullptr) SDL_DestroyWindow(impl_->window);
  // Not resizable: SDL gives the window manager equal minimum and maximum
  // sizes, so it offers no maximise box. Under a window manager the position
  // is that of the frame's top-left corner.
  impl_->window = SDL_CreateWindow(description.caption.c_str(), description.left, description.top,
                                   description.clientWidth, description.clientHeight,
                                   SDL_WINDOW_HIDDEN);
  if (impl_->window == nullptr) throw Exception(SDL_GetError());
  impl_->input.Start(impl_->window);
  impl_->shown = false;
  const TBitmap* icon = description.icon32 != nullptr ? description.icon32 : description.icon16;
  if (icon != nullptr) {
    if (SDL_Surface* surface = WrapBitmap(*icon)) {
      SDL_SetWindowIcon(impl_->window, surface);  // opaque: the pixels carry no alpha
      SDL_FreeSurface(surface);
    }
  }
}

TSize TSdlBackend::OuterSize() {
  TSize size;
  if (impl_->window == nullptr) return size;
  SDL_GetWindowSize(impl_->window, &size.cx, &size.cy);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(impl_->window, &top, &left, &bottom, &right) == 0) {
    size.cx += left + right;
    size.cy += top + bottom;
  }
  return size;
}

void TSdlBackend::ShowWindow() {
  if (impl_->window == nullptr) return;
  SDL_ShowWindow(impl_->window);
  impl_->shown = true;
}

bool TSdlBackend::PollEvent(TPlatformEvent& event) { return impl_->input.Poll(event); }

void TSdlBackend::WaitEvent() { impl_->input.Wait(); }

// Called after every turn with the dirty box of the client area, and with the
// whole client area after an exposure. A present that finds no usable window
// surface is skipped; the next frame draws again.
void TSdlBackend::Present(const TBitmap& client, const TRect& box) {
  if (impl_->window == nullptr) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(impl_->window, &width, &height);
  const SDL_Rect clipped =
      ClipBox(box, std::min(width, client.Width()), std::min(height, client.Height()));
  if (clipped.w <= 0 || clipped.h <= 0) return;
  // SDL_GetWindowSurface makes a new surface when the old one became invalid.
  if (!impl_->PresentOnce(client, clipped)) impl_->PresentOnce(client, clipped);
}

void TSdlBackend::Sleep(int milliseconds) { impl_->input.Pause(milliseconds); }

// Called by the application's default error display. Blocks until the box is
// dismissed, so no frame runs meanwhile. A box that cannot be shown (no
// display) leaves the error on standard error instead.
void TSdlBackend::ShowErrorBox(const std::string& caption, const std::string& text) {
  // Before the window is first shown the box has no parent to centre on.
  SDL_Window* parent = impl_->shown ? impl_->window : nullptr;
  bool shown = false;
  {
    TUtf8MessageBoxLocale utf8;
    shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), parent) == 0;
  }
  if (!shown) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  if (impl_->videoStarted) impl_->input.DropInputOfBox();
}
