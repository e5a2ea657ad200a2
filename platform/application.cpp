#include "platform/application.h"

#include <climits>
#include <string>

TApplication* Application = nullptr;

void Sleep(int milliseconds) { Application->Backend().Sleep(milliseconds); }

TApplication::TApplication(TBackend& backend) : backend_(backend) {
  Application = this;
  Title = ApplicationTitle(ProgramFilePath());
  // What an exposure does between turns, for the error box's own loop.
  backend_.RepaintMainWindow = [this] {
    if (!mainForm_) return;
    mainForm_->Repaint();
    PresentChanges();
  };
}

TApplication::~TApplication() {
  // The callback captures this object, and the backend is not owned here, so the callback must not
  // stay behind.
  backend_.RepaintMainWindow = nullptr;
  DestroyMainForm();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::AdoptMainForm(std::unique_ptr<TForm> form) {
  // The window is built before OnCreate runs, and mainForm_ is set before it too, so an error box
  // shown for a failing OnCreate can still repaint the form.
  form->BuildWindow(backend_);
  mainForm_ = std::move(form);
  if (mainForm_->OnCreate) {
    try {
      mainForm_->OnCreate(mainForm_.get());
    } catch (const std::exception& error) {
      HandleException(error);
    }
  }
}

void TApplication::Run() {
  ShowMainForm();
  while (ProcessTurn()) {
  }
}

void TApplication::ShowMainForm() {
  if (mainForm_) {
    mainForm_->Repaint();
    backend_.ShowWindow();
    TBitmap& client = mainForm_->ClientArea();
    client.TakeDirty();
    const TRect whole{0, 0, client.Width(), client.Height()};
    if (!backend_.Present(client, {&whole, 1})) client.MarkDirty(whole);
  }
}

// One event if one waits, else one idle call. A handler that left Done true
// makes the next turn wait for an event first.
bool TApplication::ProcessTurn() {
  if (terminated_) return false;
  if (waitForEvent_) {
    backend_.WaitEvent();
    // The turns after the awaited event poll without blocking, so OnIdle is called again once the
    // queue is empty.
    waitForEvent_ = false;
  }
  TPlatformEvent event;
  if (backend_.PollEvent(event)) {
    HandleEvent(event);
  } else {
    Idle();
  }
  PresentChanges();
  return !terminated_;
}

void TApplication::HandleEvent(const TPlatformEvent& event) {
  switch (event.kind) {
    case TPlatformEvent::Kind::Quit: terminated_ = true; break;
    case TPlatformEvent::Kind::MouseDown:
    case TPlatformEvent::Kind::MouseUp:
      if (!mainForm_) break;
      try {
        mainForm_->HandleMouse(event);
      } catch (const std::exception& error) {
        HandleException(error);
      }
      break;
    case TPlatformEvent::Kind::Expose:
      if (mainForm_) mainForm_->Repaint();  // the playfield shows the picture until the next frame
      break;
    case TPlatformEvent::Kind::Other: break;
  }
}

void TApplication::Idle() {
  // With no OnIdle, or one that throws before changing done, the value stays true and the next
  // turn blocks until an event waits.
  bool done = true;
  if (OnIdle) {
    try {
      OnIdle(this, done);
    } catch (const std::exception& error) {
      HandleException(error);
    }
  }
  waitForEvent_ = done;
}

// A turn that changed nothing on the client area (a frame whose picture is
// the one on the screen) presents nothing. What could not be presented
// stays dirty for the next turn.
void TApplication::PresentChanges() {
  if (!mainForm_) return;
  TBitmap& client = mainForm_->ClientArea();
  const TRegion changed = client.TakeDirty();
  if (changed.Empty() || backend_.Present(client, changed.Boxes())) return;
  for (const TRect& box : changed.Boxes()) client.MarkDirty(box);
}

void TApplication::DestroyMainForm() {
  if (!mainForm_) return;
  if (mainForm_->OnDestroy) {
    try {
      mainForm_->OnDestroy(mainForm_.get());
    } catch (const std::exception& error) {
      HandleException(error);
    }
  }
  mainForm_.reset();
}

void TApplication::HandleException(const std::exception& error) { ShowException(error); }

void TApplication::ShowException(const std::exception& error) {
  backend_.ShowErrorBox(Title, ErrorBoxText(error.what()));
}

// Messages that end in a letter or other character after "." get a full stop;
// for a multi-byte character the first byte decides, so every Japanese ending
// gets one.
std::string ErrorBoxText(const std::string& message) {
  if (message.empty()) return message;
  std::size_t last = message.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(message[last]) & 0xC0) == 0x80) --last;
  // The test is on byte order alone: "Failed!" stays as it is because "!" sorts before ".", while
  // "Really?" becomes "Really?.".
  if (static_cast<unsigned char>(message[last]) > static_cast<unsigned char>('.')) {
    return message + ".";
  }
  return message;
}

std::string ProgramFileName(const std::string& programPath) {
  return programPath.substr(programPath.find_last_of(FolderSeparators()) + 1);
}

std::string ApplicationTitle(const std::string& programPath) {
  std::string name = ProgramFileName(programPath);
  name = name.substr(0, name.find('.'));
  std::size_t first = 1;
  while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80) ++first;
  for (std::size_t i = first; i < name.size(); ++i) {
    if (name[i] >= 'A' && name[i] <= 'Z') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  return name;
}
