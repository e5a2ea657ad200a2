// The browser side of the SDL backend: the page's dialog for errors, the
// frame count and first-frame time that the page shows its tests, the
// restart that a dropped file asks for, and a canvas left alone when a
// frame shows nothing new.
#include <SDL.h>
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/web.h"

namespace {

bool restartRequested = false;

bool PageHidden() {
  return EM_ASM_INT({ return typeof document == "object" && document.hidden ? 1 : 0; }) != 0;
}

}  // namespace

// The page calls this once it has written dropped files into the game
// folder; the running game ends at its next turn and main_web.cpp starts it
// again with those files.
extern "C" EMSCRIPTEN_KEEPALIVE void kelvaro_restart() { restartRequested = true; }

// Resolves once the player has pressed OK; 0 when the page has no dialog.
EM_ASYNC_JS(int, ShowPageErrorBox, (const char* caption, const char* text), {
  if (!Module.kelvaroErrorBox) return 0;
  await Module.kelvaroErrorBox(UTF8ToString(caption), UTF8ToString(text));
  return 1;
});

TWebBackend::TWebBackend() {
  // The SDL backend picks a desktop window system unless told otherwise; the
  // page's is the canvas.
  setenv("SDL_VIDEODRIVER", "emscripten", 1);
  // The game takes no key, and SDL would take every key of the page and
  // keep the browser from acting on it (Tab, scrolling, reload, the error
  // box's keys). It listens for keys on the canvas instead, which never has
  // the focus.
  setenv("SDL_EMSCRIPTEN_KEYBOARD_ELEMENT", "#canvas", 1);
  if (chdir(kWebGameFolder) != 0) EM_ASM({ err('Kelvaro: the game folder is missing'); });
}

bool TWebBackend::TakeRestartRequest() {
  const bool requested = restartRequested;
  restartRequested = false;
  return requested;
}

void TWebBackend::ShowWindow() {
  TSdlBackend::ShowWindow();
  // The wheel reaches nothing in the game; the page scrolls with it.
  SDL_EventState(SDL_MOUSEWHEEL, SDL_IGNORE);
  EM_ASM({ if (Module.kelvaroFrame) Module.kelvaroFrame(0); });
}

bool TWebBackend::PollEvent(TPlatformEvent& event) {
  if (restartRequested) {
    event = TPlatformEvent{};
    event.kind = TPlatformEvent::Kind::Quit;
    return true;
  }
  return TSdlBackend::PollEvent(event);
}

bool TWebBackend::Present(const TBitmap& client, std::span<const TRect> boxes) {
  // In a hidden page the canvas is left alone, and the first present after
  // it shows the whole client area.
  TRegion shown;
  if (!boxes.empty() && PageHidden()) {
    shownWidth_ = shownHeight_ = -1;
  } else {
    for (const TRect& box : boxes) shown.Add(BoxToShow(client, box));
  }
  bool presented = true;
  if (!shown.Empty()) {
    presented = TSdlBackend::Present(client, shown.Boxes());
    if (!presented) shownWidth_ = shownHeight_ = -1;  // the canvas is not what shown_ says
  }
  if (framesBegun_ == 0 || firstFrameShown_ || !presented) return presented;
  firstFrameShown_ = true;
  EM_ASM({ if (Module.kelvaroFirstFrame) Module.kelvaroFirstFrame(); });
  return presented;
}

// Every update of the canvas costs the browser a repaint, whatever it
// changed, so a box whose pixels the canvas already shows is not sent: on
// the title, in "Ready?" and after a cleared stage the page then idles
// between frames. Keeps `shown_` up to date.
TRect TWebBackend::BoxToShow(const TBitmap& client, const TRect& box) {
  const int width = client.Width(), height = client.Height();
  const TRect all{0, 0, width, height};
  if (shownWidth_ != width || shownHeight_ != height) {
    shown_.assign(static_cast<std::size_t>(std::max(width, 0)) * std::max(height, 0), 0);
    shownWidth_ = width;
    shownHeight_ = height;
    NoteShown(client, all);
    return all;
  }
  return NoteShown(client, box) ? box : TRect{};
}

// Copies the rows of the box that differ from what the canvas shows into
// `shown_`; true when there was one.
bool TWebBackend::NoteShown(const TBitmap& client, const TRect& box) {
  const int width = client.Width(), height = client.Height();
  const std::int64_t left = std::clamp<std::int64_t>(box.Left, 0, width);
  const std::int64_t right = std::clamp<std::int64_t>(box.Right, left, width);
  const std::int64_t top = std::clamp<std::int64_t>(box.Top, 0, height);
  const std::int64_t bottom = std::clamp<std::int64_t>(box.Bottom, top, height);
  const std::size_t bytes = static_cast<std::size_t>(right - left) * sizeof(TColor);
  bool changed = false;
  for (int y = static_cast<int>(top); y < bottom; ++y) {
    const TColor* row = client.Scanline(y) + left;
    TColor* seen = shown_.data() + static_cast<std::size_t>(y) * width + left;
    if (std::memcmp(row, seen, bytes) == 0) continue;
    std::memcpy(seen, row, bytes);
    changed = true;
  }
  return changed;
}

void TWebBackend::Sleep(int milliseconds) {
  ++framesBegun_;
  EM_ASM({ if (Module.kelvaroFrame) Module.kelvaroFrame($0); }, framesBegun_);
  TSdlBackend::Sleep(milliseconds);
}

bool TWebBackend::ShowModalBox(const std::string& caption, const std::string& text) {
  return ShowPageErrorBox(caption.c_str(), text.c_str()) != 0;
}
