// A backend with no window: the client area lives in memory, a test fills
// the event queue, message boxes are recorded and sleeping takes no time.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"

class THeadlessBackend : public TBackend {
 public:
  struct TErrorBox {
    std::string caption, text;
    int presentsBefore;  // how many presents had happened when it came up
    bool windowShown;    // whether the window was already shown
    // The box as the real window draws it, when drawErrorBoxes is set.
    std::shared_ptr<const TBitmap> picture;
  };

  // The outer size it reports; a typical frame around the 450 x 450 client.
  TSize outerSize{466, 489};
  // Whether each error box's picture is drawn, for a screen (its usable
  // area) of screenSize, at `scale` screen pixels per game pixel, as a real
  // window on a desktop with that scale factor draws it: off by default,
  // since it takes the font.
  bool drawErrorBoxes = false;
  TSize screenSize{1024, 768};
  int scale = 1;

  std::deque<TPlatformEvent> events;  // a test pushes, the loop takes
  std::vector<TErrorBox> errorBoxes;
  TWindowDescription window;
  bool windowShown = false;
  int presents = 0, sleeps = 0, sleptMilliseconds = 0, waits = 0;
  std::vector<TRect> lastPresentBoxes;  // the boxes of the last present
  TRect lastPresentBox;                 // and the smallest box around them
  int presentsToRefuse = 0;             // presents to fail first, as a window without a surface does

  void PushPress(int clientX, int clientY, TMouseButton button = TMouseButton::mbLeft);
  void PushRelease(int clientX, int clientY, TMouseButton button = TMouseButton::mbLeft);
  void PushQuit();

  void CreateGameWindow(const TWindowDescription& description) override;
  TSize OuterSize() override;
  void ShowWindow() override;
  bool PollEvent(TPlatformEvent& event) override;
  void WaitEvent() override;
  bool Present(const TBitmap& client, std::span<const TRect> boxes) override;
  void Sleep(int milliseconds) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;
};
