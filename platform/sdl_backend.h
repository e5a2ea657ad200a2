// The real window, on SDL2. The only backend that touches a window system.
#pragma once

#include <memory>
#include <string>

#include "backend.h"

// Called by the program entry when the window system could not be started
// at all: tells the player where the player will see it (standard error;
// on Windows, which gives a window program no console, a message box too).
void ReportStartFailure(const std::string& text);

class TSdlBackend : public TBackend {
 public:
  TSdlBackend();
  ~TSdlBackend() override;

  void CreateGameWindow(const TWindowDescription& description) override;
  TSize OuterSize() override;
  void AdoptClientArea(TBitmap& client) override;
  void ShowWindow() override;
  bool PollEvent(TPlatformEvent& event) override;
  void WaitEvent() override;
  bool Present(const TBitmap& client, std::span<const TRect> boxes) override;
  void Sleep(int milliseconds) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;

 protected:
  // Shows the stop box and blocks until it is dismissed; false when it could
  // not be shown. ShowErrorBox calls it between taking the pointer back from
  // the window and dropping the input that arrived meanwhile.
  virtual bool ShowModalBox(const std::string& caption, const std::string& text);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
