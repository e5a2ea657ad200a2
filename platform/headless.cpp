/*
 * Plays the window system from memory: input is queued by the Push methods and handed out by
 * PollEvent in the same order, while output calls only update public fields for later inspection.
 */
#include "platform/headless.h"

#include "platform/error_box.h"

void THeadlessBackend::PushPress(int clientX, int clientY, TMouseButton button) {
  events.push_back({TPlatformEvent::Kind::MouseDown, button, clientX, clientY});
}

void THeadlessBackend::PushRelease(int clientX, int clientY, TMouseButton button) {
  events.push_back({TPlatformEvent::Kind::MouseUp, button, clientX, clientY});
}

// Quit waits behind events pushed earlier, whereas TInputQueue lets it overtake them.
void THeadlessBackend::PushQuit() { events.push_back({TPlatformEvent::Kind::Quit}); }

void THeadlessBackend::CreateGameWindow(const TWindowDescription& description) { window = description; }

TSize THeadlessBackend::OuterSize() { return outerSize; }

void THeadlessBackend::ShowWindow() { windowShown = true; }

bool THeadlessBackend::PollEvent(TPlatformEvent& event) {
  if (events.empty()) return false;
  event = events.front();
  events.pop_front();
  return true;
}

// Nothing can arrive while a test is not running code, so waiting returns at once.
void THeadlessBackend::WaitEvent() { ++waits; }

bool THeadlessBackend::Present(const TBitmap&, std::span<const TRect> boxes) {
  // A refused call leaves the count and last boxes untouched; with presentsToRefuse at 2, the
  // third call is the first recorded.
  if (presentsToRefuse > 0) {
    --presentsToRefuse;
    return false;
  }
  ++presents;
  lastPresentBoxes.assign(boxes.begin(), boxes.end());
  TRegion all;
  for (const TRect& box : boxes) all.Add(box);
  lastPresentBox = all.Bounds();
  return true;
}

void THeadlessBackend::Sleep(int milliseconds) {
  ++sleeps;
  sleptMilliseconds += milliseconds;
}

void THeadlessBackend::ShowErrorBox(const std::string& caption, const std::string& text) {
  errorBoxes.push_back({caption, text, presents, windowShown, nullptr});
  if (drawErrorBoxes) {
    // Layout works in game pixels, so the screen is divided down, rounding towards zero: 1024 x
    // 768 at scale 3 gives 341 x 256. A scale of 0 would divide by zero.
    const TSize screen{screenSize.cx / scale, screenSize.cy / scale};
    errorBoxes.back().picture = DrawErrorBox(LayOutErrorBox(text, screen), scale);
  }
}
