// The real window on SDL2: the one window of the game, its mouse presses,
// putting the composed client area on the screen, and the error box (whose
// window and loop live in error_box_x11.cpp). Nothing else in the program
// talks to SDL's video or events.
#include "platform/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "platform/application.h"
#include "platform/error_box_x11.h"
#include "platform/errors.h"
#include "platform/sdl_system.h"
#include "platform/sdl_present.h"
#include "platform/text.h"
#include "platform/window_hints_x11.h"

namespace {

constexpr int kButtonCount = 3;  // left, right, middle: the buttons the game knows

std::optional<TMouseButton> GameButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return TMouseButton::mbLeft;
    case SDL_BUTTON_RIGHT:
      return TMouseButton::mbRight;
    case SDL_BUTTON_MIDDLE:
      return TMouseButton::mbMiddle;
    default:
      return std::nullopt;  // side buttons reach nothing
  }
}

// One SDL event in the game's terms. Button positions are client pixels as
// SDL reports them; while SDL holds the pointer for the window (a button is
// down) they may lie outside it.
TPlatformEvent TranslateEvent(const SDL_Event& sdlEvent) {
  TPlatformEvent event;  // Kind::Other unless one of the cases below
  switch (sdlEvent.type) {
    case SDL_QUIT:
      event.kind = TPlatformEvent::Kind::Quit;
      break;
    case SDL_WINDOWEVENT:
      if (sdlEvent.window.event == SDL_WINDOWEVENT_CLOSE) {
        event.kind = TPlatformEvent::Kind::Quit;
      } else if (sdlEvent.window.event == SDL_WINDOWEVENT_EXPOSED) {
        event.kind = TPlatformEvent::Kind::Expose;
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (const std::optional<TMouseButton> button = GameButton(sdlEvent.button.button)) {
        event.kind = sdlEvent.type == SDL_MOUSEBUTTONDOWN ? TPlatformEvent::Kind::MouseDown
                                                          : TPlatformEvent::Kind::MouseUp;
        event.button = *button;
        event.x = sdlEvent.button.x;
        event.y = sdlEvent.button.y;
      }
      break;
    default:
      break;
  }
  return event;
}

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

std::string NoDisplayReason(const char* askedDriver) {
  if (askedDriver != nullptr) {
    return std::string("the video driver \"") + askedDriver + "\" named by SDL_VIDEODRIVER did not start (" +
           SDL_GetError() + ")";
  }
  return NoWindowSystemReason();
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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw Exception("no display: " + NoDisplayReason(asked));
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
  bool held[kButtonCount] = {};         // buttons the game saw go down and not yet up
  std::deque<TPlatformEvent> releases;  // made up: after an error box (DropInputOfBox), or an exposure
  bool autoCaptureSuspended = false;
  TSdlPresenter presenter;  // the window surface, the scale factor
  bool textPrepared = false;  // by the first frame's pause, see Sleep
  bool quitRequested = false;  // SIGTERM or SIGINT came while an error box was open

  static int Index(TMouseButton button) { return static_cast<int>(button); }
  void TrackButtons(const TPlatformEvent& event);
  void SuspendAutoCapture();
  void ResumeAutoCaptureOnceReleased();
  void DropInputOfBox();
};

void TSdlBackend::TImpl::TrackButtons(const TPlatformEvent& event) {
  if (event.kind == TPlatformEvent::Kind::MouseDown) held[Index(event.button)] = true;
  if (event.kind == TPlatformEvent::Kind::MouseUp) held[Index(event.button)] = false;
}

// SDL grabs the pointer for the window while it believes a button is down.
// Around an error box it must not: a release made over the box never reaches
// SDL, which then believes that button down until its next release, and a
// grab meanwhile would send every click on the screen to the game window.
void TSdlBackend::TImpl::SuspendAutoCapture() {
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  autoCaptureSuspended = true;
}

// Called after the box and after every event: grabbing comes back once SDL
// has seen every button up.
void TSdlBackend::TImpl::ResumeAutoCaptureOnceReleased() {
  if (!autoCaptureSuspended || SDL_GetMouseState(nullptr, nullptr) != 0) return;
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  autoCaptureSuspended = false;
}

// While the box was open the window took no input: the presses and releases
// that arrived at it meanwhile are dropped. The game is told that every
// button it saw go down is up again, so no paint box goes on holding the
// pointer for a left button that the box swallowed.
void TSdlBackend::TImpl::DropInputOfBox() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  for (TMouseButton button : {TMouseButton::mbLeft, TMouseButton::mbRight, TMouseButton::mbMiddle}) {
    if (!held[Index(button)]) continue;
    releases.push_back({TPlatformEvent::Kind::MouseUp, button, x, y});
    held[Index(button)] = false;
  }
}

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
                                   description.clientWidth, description.clientHeight,
                                   SDL_WINDOW_HIDDEN);
  if (impl_->window == nullptr) throw Exception(SDL_GetError());
  PlaceOuterCorner(impl_->window, description.left, description.top);
  impl_->shown = false;
  impl_->presenter.Bind(impl_->window, description.clientWidth, description.clientHeight, description.left,
                        description.top);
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
  if (const std::optional<TSize> outer = SystemOuterSize(impl_->window)) return *outer;
  SDL_GetWindowSize(impl_->window, &size.cx, &size.cy);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(impl_->window, &top, &left, &bottom, &right) == 0) {
    size.cx += left + right;
    size.cy += top + bottom;
  }
  // In the game's pixels: a scaled window is the same window to the game.
  const int scale = impl_->presenter.Scale();
  return TSize{(size.cx + scale - 1) / scale, (size.cy + scale - 1) / scale};
}

void TSdlBackend::AdoptClientArea(TBitmap& client) {
  if (impl_->window != nullptr) impl_->presenter.AdoptClientArea(client);
}

// A quit request taken by an error box at start-up ends the program before
// the window ever appears.
void TSdlBackend::ShowWindow() {
  if (impl_->window == nullptr || impl_->quitRequested) return;
  SDL_ShowWindow(impl_->window);
  impl_->shown = true;
}

bool TSdlBackend::PollEvent(TPlatformEvent& event) {
  if (impl_->quitRequested) {  // ahead of anything still queued
    event = TPlatformEvent{TPlatformEvent::Kind::Quit};
    return true;
  }
  if (!impl_->releases.empty()) {
    event = impl_->releases.front();
    impl_->releases.pop_front();
    return true;
  }
  SDL_Event sdlEvent;
  if (SDL_PollEvent(&sdlEvent) == 0) return false;
  event = TranslateEvent(sdlEvent);
  event.x = impl_->presenter.ToClient(event.x);  // a scaled window's pixels to the game's
  event.y = impl_->presenter.ToClient(event.y);
  impl_->TrackButtons(event);
  impl_->ResumeAutoCaptureOnceReleased();
  return true;
}

void TSdlBackend::WaitEvent() {
  if (!impl_->releases.empty() || impl_->quitRequested) return;
  SDL_WaitEvent(nullptr);
}

// Called after every turn with the dirty box of the client area, and with the
// whole client area after an exposure. A present that finds no usable window
// surface is skipped; the next frame draws again. When SDL had to make the
// surface anew, the client area has lost its picture: an exposure is queued,
// so it is painted again as after any uncovering.
void TSdlBackend::Present(const TBitmap& client, const TRect& box) {
  if (impl_->window == nullptr) return;
  if (!impl_->presenter.Present(client, box)) {
    TPlatformEvent exposure;
    exposure.kind = TPlatformEvent::Kind::Expose;
    impl_->releases.push_back(exposure);
  }
}

// The first pause also opens the game's face, which the first caption
// needs: finding it through fontconfig takes milliseconds that would
// otherwise hold back the title after the pause. The pause still ends when
// it would have. A face that cannot be opened is left for the caption to
// report, in its own frame, as before.
void TSdlBackend::Sleep(int milliseconds) {
  const auto pause = std::chrono::milliseconds(std::max(milliseconds, 0));
  if (impl_->textPrepared) {
    SDL_Delay(static_cast<Uint32>(pause.count()));
    return;
  }
  impl_->textPrepared = true;
  const auto end = std::chrono::steady_clock::now() + pause;
  try {
    FontFamilyName();
  } catch (const std::exception&) {
  }
  std::this_thread::sleep_until(end);
}

// Called by the application's default error display. Blocks until the box is
// dismissed, so no frame runs meanwhile. Where no box can be shown (no X11
// window system, no face to draw the text with) the error goes to standard
// error instead; so does one that comes after a quit request.
void TSdlBackend::ShowErrorBox(const std::string& caption, const std::string& text) {
  bool shown = false;
  if (!impl_->quitRequested && impl_->window != nullptr) {
    impl_->SuspendAutoCapture();
    shown = ShowModalBox(caption, text);
    impl_->DropInputOfBox();
    impl_->ResumeAutoCaptureOnceReleased();
  }
  if (!shown) std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

bool TSdlBackend::ShowModalBox(const std::string& caption, const std::string& text) {
  const TErrorBoxEnd end = RunErrorBox(impl_->window, impl_->shown, caption, text, RepaintMainWindow);
  if (end == TErrorBoxEnd::QuitRequested) impl_->quitRequested = true;
  return end != TErrorBoxEnd::NotShown;
}

void ReportStartFailure(const std::string& text) {
  std::fprintf(stderr, "Kelvaro: %s\n", text.c_str());
  ShowStartFailureBox(ApplicationTitle(ProgramFilePath()), text);
}
