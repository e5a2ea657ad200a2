// The real window, on SDL2. The only backend that touches a window system.
#pragma once

#include <memory>

#include "backend.h"

class TSdlBackend : public TBackend {
 public:
  TSdlBackend();
  ~TSdlBackend() override;

  void CreateWindow(const TWindowDescription& description) override;
  TSize OuterSize() override;
  void AdoptClientArea(TBitmap& client) override;
  void ShowWindow() override;
  bool PollEvent(TPlatformEvent& event) override;
  void WaitEvent() override;
  void Present(const TBitmap& client, const TRect& box) override;
  void Sleep(int milliseconds) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
