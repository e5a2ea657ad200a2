// The browser side of the SDL backend: the page's dialog for errors, the
// frame count and first-frame time that the page shows its tests, and the
// restart that a dropped file asks for.
#include <emscripten.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/web.h"

namespace {

// The page's files and its script (the program file by the title rule).
constexpr const char* kProgramFile = "/Kelvaro.js";
constexpr const char* kProgramLink = "/proc/self/exe";

bool restartRequested = false;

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
  // The link may be left from an earlier run of this page.
  unlink(kProgramLink);
  if (symlink(kProgramFile, kProgramLink) != 0) EM_ASM({ err('Kelvaro: cannot name the program file'); });
  if (chdir(kWebGameFolder) != 0) EM_ASM({ err('Kelvaro: the game folder is missing'); });
}

bool TWebBackend::TakeRestartRequest() {
  const bool requested = restartRequested;
  restartRequested = false;
  return requested;
}

void TWebBackend::ShowWindow() {
  TSdlBackend::ShowWindow();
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
  const bool shown = TSdlBackend::Present(client, boxes);
  presentedSinceSleep_ = true;
  if (framesBegun_ == 0 || firstFrameShown_ || !shown) return shown;
  firstFrameShown_ = true;
  EM_ASM({ if (Module.kelvaroFirstFrame) Module.kelvaroFirstFrame(); });
  return shown;
}

void TWebBackend::Sleep(int milliseconds) {
  if (!presentedSinceSleep_) emscripten_sleep(0);
  presentedSinceSleep_ = false;
  ++framesBegun_;
  EM_ASM({ if (Module.kelvaroFrame) Module.kelvaroFrame($0); }, framesBegun_);
  TSdlBackend::Sleep(milliseconds);
}

bool TWebBackend::ShowModalBox(const std::string& caption, const std::string& text) {
  return ShowPageErrorBox(caption.c_str(), text.c_str()) != 0;
}
