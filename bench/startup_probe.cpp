// Start-up in a fresh process, font loading included: the application
// object, CreateForm (the window, FormCreate with Bk.bmp and the first
// stage), showing the window and the first frame, in the current folder.
// Prints "startup_ms X" and exits 0, or names what went wrong and exits 1.
// scripts/bench runs it many times from the game's data folder, since the
// font engine opens its face once per process.
//
//   startup_probe            on the headless backend
//   startup_probe --window   in the real window (needs DISPLAY)
//
// The frame's 50 ms sleep is the loop's pacing, not start-up work, so both
// backends sleep no time here.
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/kelvaro.h"
#include "harness/headless_game.h"
#include "platform/sdl_backend.h"

namespace {

// The real window with the sleep left out; everything else goes to SDL.
class TNoSleepWindow : public TBackend {
 public:
  void CreateGameWindow(const TWindowDescription& description) override { real_.CreateGameWindow(description); }
  TSize OuterSize() override { return real_.OuterSize(); }
  void ShowWindow() override { real_.ShowWindow(); }
  bool PollEvent(TPlatformEvent& event) override { return real_.PollEvent(event); }
  void WaitEvent() override { real_.WaitEvent(); }
  bool Present(const TBitmap& client, std::span<const TRect> boxes) override { return real_.Present(client, boxes); }
  void Sleep(int) override {}
  void ShowErrorBox(const std::string& caption, const std::string& text) override {
    errors += caption + ": " + text + "\n";
  }
  std::string errors;

 private:
  TSdlBackend real_;
};

using TClock = std::chrono::steady_clock;

// What the program entry does, then one turn: the first frame. Returns the
// milliseconds from `start` to the first frame shown, before anything is
// torn down.
double StartAndDrawFirstFrame(TBackend& backend, TClock::time_point start) {
  TApplication application(backend);
  application.Initialize();
  application.CreateForm(Kelvaro);
  application.ShowMainForm();
  application.ProcessTurn();
  const std::chrono::duration<double, std::milli> spent = TClock::now() - start;
  if (Kelvaro->State != gsTitle) throw std::runtime_error("the first frame did not show the title");
  return spent.count();
}

// The same on the headless backend, through the harness's game.
double StartHeadlessAndDrawFirstFrame(std::string& errors, TClock::time_point start) {
  harness::THeadlessGame run;
  run.Start();
  run.Frames(1);
  const std::chrono::duration<double, std::milli> spent = TClock::now() - start;
  for (const auto& box : run.Backend().errorBoxes) errors += box.caption + ": " + box.text + "\n";
  if (errors.empty() && run.Game().State != gsTitle) throw std::runtime_error("the first frame did not show the title");
  return spent.count();
}

}  // namespace

int main(int argc, char** argv) {
  const bool window = argc > 1 && std::string(argv[1]) == "--window";
  try {
    const TClock::time_point start = TClock::now();
    std::string errors;
    double milliseconds = 0;
    if (window) {
      TNoSleepWindow backend;
      milliseconds = StartAndDrawFirstFrame(backend, start);
      errors = backend.errors;
    } else {
      milliseconds = StartHeadlessAndDrawFirstFrame(errors, start);
    }
    if (!errors.empty()) {
      std::fprintf(stderr, "startup_probe: the game reported errors (run it in the data folder):\n%s",
                   errors.c_str());
      return 1;
    }
    std::printf("startup_ms %.3f\n", milliseconds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup_probe: %s\n", error.what());
    return 1;
  }
  return 0;
}
