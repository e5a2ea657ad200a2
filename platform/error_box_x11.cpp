#include "platform/error_box_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "platform/error_box.h"
#include "platform/error_box_keys.h"
#include "platform/sdl_present.h"
#include "platform/text.h"
#include "platform/window_hints.h"

namespace {

// The box's loop looks at the queue this often. It polls rather than waits:
// with SDL's wait, a wake-up message to the destroyed box (X_SendEvent,
// BadWindow) now and then ended the program through Xlib's error handler
// once the box was gone. A quit signal is looked for at every turn too.
constexpr Uint32 kPollMilliseconds = 10;

TRect ToRect(const SDL_Rect& r) { return TRect{r.x, r.y, std::int64_t{r.x} + r.w, std::int64_t{r.y} + r.h}; }

// The part of the owner's screen that windows may use (the work area).
SDL_Rect UsableScreen(SDL_Window* owner) {
  const int display = std::max(SDL_GetWindowDisplayIndex(owner), 0);
  SDL_Rect bounds{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) return bounds;
  if (SDL_GetDisplayBounds(display, &bounds) == 0 && bounds.w > 0 && bounds.h > 0) return bounds;
  return SDL_Rect{0, 0, 640, 480};
}

// The owner's client area on the screen; before it is shown, where it will be.
TRect OwnerClient(SDL_Window* owner) {
  SDL_Rect client{0, 0, 0, 0};
  SDL_GetWindowPosition(owner, &client.x, &client.y);
  SDL_GetWindowSize(owner, &client.w, &client.h);
  return ToRect(client);
}

// The dismissing keys, as SDL and as X11 name them.
constexpr std::pair<SDL_Keycode, TBoxKey> kBoxKeys[] = {{SDLK_RETURN, TBoxKey::Return},
                                                        {SDLK_KP_ENTER, TBoxKey::KeypadEnter},
                                                        {SDLK_SPACE, TBoxKey::Space},
                                                        {SDLK_ESCAPE, TBoxKey::Escape}};
constexpr std::pair<KeySym, TBoxKey> kBoxKeySyms[] = {{XK_Return, TBoxKey::Return},
                                                      {XK_KP_Enter, TBoxKey::KeypadEnter},
                                                      {XK_space, TBoxKey::Space},
                                                      {XK_Escape, TBoxKey::Escape}};

std::optional<TBoxKey> BoxKey(SDL_Keycode key) {
  for (const auto& [sdlKey, boxKey] : kBoxKeys) {
    if (sdlKey == key) return boxKey;
  }
  return std::nullopt;
}

// The dismissing keys down in an X11 KeymapNotify, which the server sends
// right after the box gains the focus or the pointer, with the keyboard as
// it was then: SDL knows only of presses it saw itself, and a key pressed
// in another program's window, then repeating in the box, looks to SDL
// like a fresh press.
std::optional<TBoxKeySet> KeysDownIn(const SDL_SysWMmsg& message) {
  if (message.subsystem != SDL_SYSWM_X11 || message.msg.x11.event.type != KeymapNotify) return std::nullopt;
  const XKeymapEvent& keymap = message.msg.x11.event.xkeymap;
  TBoxKeySet down;
  for (const auto& [sym, boxKey] : kBoxKeySyms) {
    // The event's vector leaves out keycodes 0 to 7, which name no key.
    const KeyCode code = XKeysymToKeycode(keymap.display, sym);
    if (code >= 8 && (keymap.key_vector[code / 8] & (1 << (code % 8))) != 0) down.Add(boxKey);
  }
  return down;
}

bool Inside(const TRect& box, int x, int y) { return x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom; }

class TBoxWindow {
 public:
  // `layout` is in game pixels, `place` in window pixels, `scale` of them to
  // a game pixel.
  TBoxWindow(const TErrorBoxLayout& layout, int scale, const TRect& place, const std::string& caption)
      : layout_(layout), scale_(scale), picture_(DrawErrorBox(layout, scale)) {
    window_ = SDL_CreateWindow(caption.c_str(), static_cast<int>(place.Left), static_cast<int>(place.Top),
                               picture_->Width(), picture_->Height(), SDL_WINDOW_HIDDEN);
  }
  ~TBoxWindow() {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
  }
  TBoxWindow(const TBoxWindow&) = delete;
  TBoxWindow& operator=(const TBoxWindow&) = delete;

  // False when no window could be made on X11.
  bool Show(SDL_Window* owner) {
    if (window_ == nullptr || !SetErrorBoxHints(window_, owner)) return false;
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);  // takes the keyboard focus for the OK button
    Paint();
    return true;
  }

  TErrorBoxEnd Run(const TErrorBoxOwner& owner);

 private:
  void Paint();
  bool Dismisses(const SDL_Event& event);
  void NoteKeyboard(Uint8 windowEvent);

  bool OnButton(int windowX, int windowY) const {
    return Inside(layout_.button, WindowToClient(windowX, scale_), WindowToClient(windowY, scale_));
  }

  TErrorBoxLayout layout_;
  int scale_;
  std::unique_ptr<TBitmap> picture_;
  SDL_Window* window_ = nullptr;
  bool buttonPressed_ = false;  // the left button went down on OK and is still down
  TErrorBoxKeys keys_;          // which key releases dismiss it
};

void TBoxWindow::Paint() {
  SDL_Surface* target = SDL_GetWindowSurface(window_);
  if (target == nullptr) return;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(picture_->Scanline(0), picture_->Width(), picture_->Height(),
                                                           32, picture_->Width() * 4, SDL_PIXELFORMAT_XBGR8888);
  if (source == nullptr) return;
  SDL_BlitSurface(source, nullptr, target, nullptr);
  SDL_FreeSurface(source);
  SDL_UpdateWindowSurface(window_);
}

// A dismissing key released after it went down while the box took keys
// (error_box_keys.h), or a click on OK: pressed and released on the
// button. The game's input leaves every key event to the box while it is
// open, that of the game window and that of no window (the focus following
// the pointer, which SDL does not count as focus) too, and the server's
// word on the keys held down. Acting on the release means that the release
// does not reach the game window.
bool TBoxWindow::Dismisses(const SDL_Event& event) {
  const Uint32 id = SDL_GetWindowID(window_);
  switch (event.type) {
    case SDL_KEYDOWN:
      if (const std::optional<TBoxKey> key = BoxKey(event.key.keysym.sym)) keys_.Press(*key, event.key.repeat != 0);
      return false;
    case SDL_KEYUP: {
      const std::optional<TBoxKey> key = BoxKey(event.key.keysym.sym);
      return key && keys_.Release(*key);
    }
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.windowID == id && event.button.button == SDL_BUTTON_LEFT) {
        buttonPressed_ = OnButton(event.button.x, event.button.y);
      }
      return false;
    case SDL_MOUSEBUTTONUP:
      if (event.button.windowID != id || event.button.button != SDL_BUTTON_LEFT) return false;
      if (buttonPressed_ && OnButton(event.button.x, event.button.y)) return true;
      buttonPressed_ = false;
      return false;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != id) return false;
      NoteKeyboard(event.window.event);
      return event.window.event == SDL_WINDOWEVENT_CLOSE;
    case SDL_SYSWMEVENT:
      if (const std::optional<TBoxKeySet> down = KeysDownIn(*event.syswm.msg)) keys_.KeysDown(*down);
      return false;
    default: return false;
  }
}

// Whether the box takes keys: its keyboard focus, and the pointer over it.
void TBoxWindow::NoteKeyboard(Uint8 windowEvent) {
  switch (windowEvent) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: keys_.Focus(windowEvent == SDL_WINDOWEVENT_FOCUS_GAINED); break;
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_LEAVE: keys_.Pointer(windowEvent == SDL_WINDOWEVENT_ENTER); break;
    default: break;
  }
}

// Every event of the box is taken here until the box goes; the owner's
// are kept by the game's input, which tells whether it was uncovered.
TErrorBoxEnd TBoxWindow::Run(const TErrorBoxOwner& owner) {
  const Uint32 boxId = SDL_GetWindowID(window_);
  for (;;) {
    SDL_Event event;
    const bool got = SDL_PollEvent(&event) != 0;
    if (owner.quitRequested && owner.quitRequested()) return TErrorBoxEnd::QuitRequested;
    if (owner.takeUncovered && owner.takeUncovered() && owner.repaint) owner.repaint();
    if (!got) {
      SDL_Delay(kPollMilliseconds);
      continue;
    }
    if (event.type == SDL_QUIT) return TErrorBoxEnd::QuitRequested;
    if (Dismisses(event)) return TErrorBoxEnd::Dismissed;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED &&
        event.window.windowID == boxId) {
      Paint();
    }
  }
}

}  // namespace

TErrorBoxEnd RunErrorBox(const TErrorBoxOwner& owner, const std::string& caption, const std::string& text) {
  if (owner.window == nullptr || !IsX11Window(owner.window)) return TErrorBoxEnd::NotShown;
  // Without any face the message would show as blank cell boxes on the
  // box's white: the caller writes it to standard error instead.
  if (FontFamilyName().empty()) return TErrorBoxEnd::NotShown;
  const SDL_Rect screen = UsableScreen(owner.window);
  const int scale = std::max(owner.scale, 1);
  std::unique_ptr<TBoxWindow> box;
  try {
    const TErrorBoxLayout layout = LayOutErrorBox(text, TSize{screen.w / scale, screen.h / scale});
    const TSize size{layout.size.cx * scale, layout.size.cy * scale};
    box = std::make_unique<TBoxWindow>(layout, scale, PlaceErrorBox(size, OwnerClient(owner.window), ToRect(screen)),
                                       caption);
  } catch (const std::exception&) {
    return TErrorBoxEnd::NotShown;  // nothing to draw the text with: the caller says it elsewhere
  }
  if (!box->Show(owner.shown ? owner.window : nullptr)) return TErrorBoxEnd::NotShown;
  return box->Run(owner);
}
