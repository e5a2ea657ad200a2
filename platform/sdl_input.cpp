// Events of the game window on SDL2, in the game's terms. The game reads
// button presses and releases, the close box and repaint requests; every
// other event of its window is dropped as SDL raises it, so pointer motion
// and keys never take a place in any queue.
#include "platform/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <utility>

#include "platform/sdl_input_hooks.h"
#include "platform/sdl_present.h"
#include "platform/sdl_system.h"

namespace {

// Set by the handler of SIGTERM and SIGINT, read at every turn.
volatile std::sig_atomic_t quitSignalled = 0;

extern "C" void OnQuitSignal(int) { quitSignalled = 1; }

// How long a wait for events sleeps at most before it looks at the queue
// and the quit flag again: SDL's own wait returns neither for a signal nor
// for an event that the filter below took out of SDL's queue.
constexpr int kWaitTickMilliseconds = 20;

std::optional<TMouseButton> GameButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return TMouseButton::mbLeft;
    case SDL_BUTTON_RIGHT: return TMouseButton::mbRight;
    case SDL_BUTTON_MIDDLE: return TMouseButton::mbMiddle;
    default: return std::nullopt;  // side buttons reach nothing
  }
}

// One SDL event in the game's terms. Button positions are client pixels as
// SDL reports them; while a button is down the window system sends the
// window every pointer event, with positions that may lie outside it.
TPlatformEvent TranslateEvent(const SDL_Event& sdlEvent) {
  TPlatformEvent event;  // Kind::Other unless one of the cases below
  switch (sdlEvent.type) {
    case SDL_QUIT: event.kind = TPlatformEvent::Kind::Quit; break;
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
        event.kind =
            sdlEvent.type == SDL_MOUSEBUTTONDOWN ? TPlatformEvent::Kind::MouseDown : TPlatformEvent::Kind::MouseUp;
        event.button = *button;
        event.x = sdlEvent.button.x;
        event.y = sdlEvent.button.y;
      }
      break;
    default: break;
  }
  return event;
}

// The window an event belongs to; 0 for those of no window (the quit
// request, a changed keymap).
Uint32 EventWindow(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return event.drop.windowID;
    case SDL_USEREVENT: return event.user.windowID;
    default: return 0;
  }
}

}  // namespace

// Called by SDL for every event it raises, before the event would enter
// SDL's own queue, during SDL_PumpEvents on the GUI thread (only SDL's video
// runs, and its X11 driver raises events nowhere else). Events of the game
// window and the quit request go to the game's queue, which keeps what the
// game reads; other windows' events (an error box's) stay with SDL for
// whoever reads them, and so do the keys while a box is open; everything
// else is dropped. So SDL's queue, which would grow by a few hundred bytes
// an event through a flood and drop a quit request once full, holds nothing
// of the game's.
int TSdlInput::TakeEvent(void* input, SDL_Event* sdlEvent) {
  TSdlInput& self = *static_cast<TSdlInput*>(input);
  if (sdlEvent->type == SDL_SYSWMEVENT) {
    self.NoteServerButton(*sdlEvent->syswm.msg);
    return self.boxOpen_ && IsSystemKeymap(*sdlEvent->syswm.msg) ? 1 : 0;
  }
  // An open error box reads the keys, whichever window SDL gives them to,
  // and the keyboard's state that the X server sends with each change of
  // focus (above).
  if (self.boxOpen_ && (sdlEvent->type == SDL_KEYDOWN || sdlEvent->type == SDL_KEYUP)) return 1;
  const Uint32 window = EventWindow(*sdlEvent);
  if (window != 0 && window != self.windowId_) return 1;
  TPlatformEvent event = TranslateEvent(*sdlEvent);
  if (self.boxOpen_ && window != 0) {
    if (event.kind == TPlatformEvent::Kind::Expose) self.uncoveredUnderBox_ = true;
    return 0;
  }
  if (event.kind == TPlatformEvent::Kind::MouseDown || event.kind == TPlatformEvent::Kind::MouseUp) {
    self.UseServerPosition(sdlEvent->button, event);
    // A scaled window's pixels to the game's, whichever way the position came.
    event.x = WindowToClient(event.x, self.scale_);
    event.y = WindowToClient(event.y, self.scale_);
  }
  self.queue_.Push(event);
  return 0;
}

// SDL hands over each X11 event just before it raises its own events for
// it, so a button event noted here is the one SDL's next button event
// stands for.
void TSdlInput::NoteServerButton(const SDL_SysWMmsg& message) {
  if (!systemWindow_) return;
  if (const std::optional<TSystemButton> button = SystemButtonOf(message, *systemWindow_)) {
    serverButton_ = *button;
  }
}

void TSdlInput::UseServerPosition(const SDL_MouseButtonEvent& sdlButton, TPlatformEvent& event) {
  const bool down = sdlButton.type == SDL_MOUSEBUTTONDOWN;
  if (serverButton_ && serverButton_->down == down && serverButton_->button == sdlButton.button) {
    event.x = serverButton_->x;
    event.y = serverButton_->y;
  }
  serverButton_.reset();
}

// SDL grabs the pointer at every press unless told not to, for the
// positions of presses outside the window while a button is held: one
// round trip to the window system per press. On X11 the server's own grab
// already sends the window every pointer event while a button is down, and
// its events carry the real positions, so there the game reads those and
// SDL grabs nothing. Text input would pass every key through the input
// method.
void TSdlInput::Start(SDL_Window* window, int scale) {
  windowId_ = SDL_GetWindowID(window);
  scale_ = std::max(scale, 1);
  systemWindow_ = SystemWindowOf(window);
  if (systemWindow_) {
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    StopSystemPointerMotion(window);
  }
  SDL_StopTextInput();
  SDL_SetEventFilter(TakeEvent, this);
  SDL_FilterEvents(TakeEvent, this);  // what came while the window was made
  CatchQuitSignals(OnQuitSignal);
}

TSdlInput::~TSdlInput() {
  SDL_SetEventFilter(nullptr, nullptr);  // safe after SDL_Quit too
}

void TSdlInput::TakeDelivered() {
  if (quitSignalled) queue_.Push({TPlatformEvent::Kind::Quit});
  SDL_PumpEvents();
}

bool TSdlInput::Poll(TPlatformEvent& event) {
  TakeDelivered();
  return queue_.Pop(event);
}

void TSdlInput::Wait() {
  for (;;) {
    TakeDelivered();
    if (!queue_.Empty()) return;
    SDL_WaitEventTimeout(nullptr, kWaitTickMilliseconds);
  }
}

void TSdlInput::PauseUntil(std::chrono::steady_clock::time_point end) {
  SleepUntil(end);
  TakeDelivered();
}

void TSdlInput::QueueRepaint() { queue_.Push({TPlatformEvent::Kind::Expose}); }

void TSdlInput::BeginBox() {
  boxOpen_ = true;
  uncoveredUnderBox_ = false;
}

void TSdlInput::EndBox() {
  TakeDelivered();  // what came up to the box's going is still the box's
  boxOpen_ = false;
  uncoveredUnderBox_ = false;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  queue_.DropPressesAfterBox(x, y);
}

bool TSdlInput::TakeUncoveredUnderBox() { return std::exchange(uncoveredUnderBox_, false); }

bool TSdlInput::QuitRequested() const { return quitSignalled != 0 || queue_.QuitRequested(); }
