// The real window on SDL2: the one window of the game, its events (taken in
// by sdl_input.cpp), putting the composed client area on the screen, and the
// error box (whose window and loop live in error_box_x11.cpp). Nothing else
// in the program talks to SDL's video or events.
#include "platform/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/application.h"
#include "platform/error_box_window.h"
#include "platform/errors.h"
#include "platform/sdl_input.h"
#include "platform/sdl_present.h"
#include "platform/sdl_system.h"
#include "platform/text.h"
#include "platform/window_hints.h"

namespace {

// The pixels of a bitmap as an SDL surface, without copying. SDL only reads
// from it (icon source), so dropping const is safe.
SDL_Surface* WrapBitmap(const TBitmap& bitmap) {
  if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return nullptr;
  return SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<TColor*>(bitmap.Scanline(0)), bitmap.Width(), bitmap.Height(), 32, bitmap.Stride() * 4,
      bitmap.Order() == TPixelOrder::BGR ? SDL_PIXELFORMAT_XBGR8888 : SDL_PIXELFORMAT_XRGB8888);
}

// Drivers that show nothing: SDL falls back to them when no window system
// answers, and the game would then run where nobody can see it.
bool ShowsNothing(const char* driver) {
  for (const char* blind : {"offscreen", "dummy", "evdev"}) {
    if (driver != nullptr && SDL_strcasecmp(driver, blind) == 0) return true;
  }
  return false;
}

std::string NoDisplayMessage(const char* askedDriver) {
  if (askedDriver != nullptr) {
    return std::string("no display: the video driver \"") + askedDriver +
           "\" named by SDL_VIDEODRIVER did not start (" + SDL_GetError() + ")";
  }
  return NoWindowSystemMessage();
}

// Only a real window system will do: X11, or Wayland where a Wayland display
// is named. A driver that SDL_VIDEODRIVER names is taken as asked, since
// that is an explicit choice (tests ask for the dummy one); one that shows
// nothing says so on standard error rather than run unseen.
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
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (asked != nullptr && *asked == '\0') asked = nullptr;
  if (asked == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, SystemVideoDrivers().c_str());
  PrepareSystemVideo();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw Exception(NoDisplayMessage(asked));
  if (ShowsNothing(SDL_GetCurrentVideoDriver())) {
    std::fprintf(stderr, "Kelvaro: no window: SDL_VIDEODRIVER asks for \"%s\", which shows nothing\n",
                 SDL_GetCurrentVideoDriver());
  }
}

}  // namespace

struct TSdlBackend::TImpl {
  bool videoStarted = false;
  SDL_Window* window = nullptr;
  bool shown = false;
  TSdlInput input;
  TSdlPresenter presenter;    // the window surface, the scale factor
  bool textPrepared = false;  // by the first frame's pause, see Sleep
};

// The frame's 50 ms pause is the game's pacing: the system is asked to keep it exact.
TSdlBackend::TSdlBackend() : impl_(std::make_unique<TImpl>()) { BeginPreciseSleep(); }

TSdlBackend::~TSdlBackend() {
  if (impl_->window != nullptr) SDL_DestroyWindow(impl_->window);
  if (impl_->videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  SDL_Quit();
  EndPreciseSleep();
}

void TSdlBackend::CreateGameWindow(const TWindowDescription& description) {
  if (!impl_->videoStarted) {
    StartVideo();
    impl_->videoStarted = true;
  }
  if (impl_->window != nullptr) SDL_DestroyWindow(impl_->window);
  // Not resizable: SDL gives the window manager equal minimum and maximum
  // sizes, and the hints below take maximise away too. Under a window
  // manager the position is that of the frame's top-left corner.
  impl_->window = SDL_CreateWindow(description.caption.c_str(), description.left, description.top,
                                   description.clientWidth, description.clientHeight, SDL_WINDOW_HIDDEN);
  if (impl_->window == nullptr) throw Exception(SDL_GetError());
  PlaceOuterCorner(impl_->window, description.left, description.top);
  impl_->shown = false;
  impl_->presenter.Bind(impl_->window, description.clientWidth, description.clientHeight, description.left,
                        description.top);
  if (impl_->presenter.Scale() > 1) {
    // The scaled place is the outer corner's too, where the system places
    // windows by their client area (Windows).
    int x = 0, y = 0;
    SDL_GetWindowPosition(impl_->window, &x, &y);
    PlaceOuterCorner(impl_->window, x, y);
  }
  impl_->input.Start(impl_->window, impl_->presenter.Scale());
  // What the window manager offers (minimise and close) and both icons.
  if (!SetGameWindowHints(impl_->window, description.icon32, description.icon16)) {
    const TBitmap* icon = description.icon32 != nullptr ? description.icon32 : description.icon16;
    if (icon != nullptr) {
      if (SDL_Surface* surface = WrapBitmap(*icon)) {
        SDL_SetWindowIcon(impl_->window, surface);  // opaque: the pixels carry no alpha
        SDL_FreeSurface(surface);
      }
    }
  }
}

TSize TSdlBackend::OuterSize() {
  TSize size;
  if (impl_->window == nullptr) return size;
  if (const std::optional<TSize> outer = SystemOuterSize(impl_->window)) {
    size = *outer;
  } else {
    SDL_GetWindowSize(impl_->window, &size.cx, &size.cy);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(impl_->window, &top, &left, &bottom, &right) == 0) {
      size.cx += left + right;
      size.cy += top + bottom;
    }
  }
  // In the game's pixels: a scaled window is the same window to the game.
  const int scale = impl_->presenter.Scale();
  return TSize{(size.cx + scale - 1) / scale, (size.cy + scale - 1) / scale};
}

void TSdlBackend::AdoptClientArea(TBitmap& client) {
  if (impl_->window != nullptr) impl_->presenter.AdoptClientArea(client);
}

// A quit request that came before (a signal while an error box was open at
// start-up) ends the program before the window ever appears.
void TSdlBackend::ShowWindow() {
  if (impl_->window == nullptr || impl_->input.QuitRequested()) return;
  SDL_ShowWindow(impl_->window);
  impl_->shown = true;
}

bool TSdlBackend::PollEvent(TPlatformEvent& event) { return impl_->input.Poll(event); }

void TSdlBackend::WaitEvent() { impl_->input.Wait(); }

// Called after a turn that changed the client area, with the boxes it
// changed, and with the whole client area after an exposure. A present that
// finds no usable window surface is not made: the boxes stay dirty for the
// next turn. When SDL had to make the surface anew, the client area has
// lost its picture: an exposure is queued, so it is painted again as after
// any uncovering.
bool TSdlBackend::Present(const TBitmap& client, std::span<const TRect> boxes) {
  if (impl_->window == nullptr) return true;
  switch (impl_->presenter.Present(client, boxes)) {
    case TSdlPresenter::TOutcome::Shown: return true;
    case TSdlPresenter::TOutcome::NotShown: return false;
    case TSdlPresenter::TOutcome::SurfaceRemade: impl_->input.QueueRepaint(); return true;
  }
  return true;
}

// The first pause also opens the game's face, which the first caption
// needs: finding it through fontconfig takes milliseconds that would
// otherwise hold back the title after the pause. The pause still ends when
// it would have. A face that cannot be opened is left for the caption to
// report, in its own frame, as before.
void TSdlBackend::Sleep(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(milliseconds, 0));
  if (!impl_->textPrepared) {
    impl_->textPrepared = true;
    try {
      FontFamilyName();
    } catch (const std::exception&) {
    }
  }
  impl_->input.PauseUntil(end);
}

// Called by the application's default error display. Blocks until the box is
// dismissed, so no frame runs meanwhile. Where no box can be shown (no X11
// window system, no face to draw the text with) the error goes to standard
// error instead; so does one that comes after a quit request.
void TSdlBackend::ShowErrorBox(const std::string& caption, const std::string& text) {
  bool shown = false;
  if (!impl_->input.QuitRequested() && impl_->window != nullptr) {
    impl_->input.BeginBox();
    shown = ShowModalBox(caption, text);
    impl_->input.EndBox();
  }
  if (!shown) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

bool TSdlBackend::ShowModalBox(const std::string& caption, const std::string& text) {
  TSdlInput& input = impl_->input;
  TErrorBoxOwner owner;
  owner.window = impl_->window;
  owner.shown = impl_->shown;
  owner.scale = impl_->presenter.Scale();
  owner.quitRequested = [&input] { return input.QuitRequested(); };
  owner.takeUncovered = [&input] { return input.TakeUncoveredUnderBox(); };
  owner.repaint = RepaintMainWindow;
  // A quit request that ends the box is already in the input's flag.
  return RunErrorBox(owner, caption, text) != TErrorBoxEnd::NotShown;
}

void ReportStartFailure(const std::string& text) {
  std::fprintf(stderr, "Kelvaro: %s\n", text.c_str());
  ShowStartFailureBox(ApplicationTitle(ProgramFilePath()), text);
}
