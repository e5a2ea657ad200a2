// The application object: builds the main form, runs the message loop and
// reports errors with the default error display.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "backend.h"
#include "forms.h"

using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

class TApplication : public TObject {
 public:
  explicit TApplication(TBackend& backend);
  ~TApplication() override;

  // The program file's name without its folder, cut at its first ".", every
  // character after the first in lower case.
  std::string Title;
  TIdleEvent OnIdle;

  void Initialize();

  // Makes the form, sets the reference, builds the hidden window and raises
  // OnCreate; an error escaping OnCreate is shown and swallowed. The form
  // is the main form, owned by the application. The game has one window:
  // a second call raises std::logic_error and leaves its reference alone.
  template <class TFormClass>
  void CreateForm(TFormClass*& reference) {
    if (mainForm_) throw std::logic_error("CreateForm: the application already has its main form");
    auto form = std::make_unique<TFormClass>();
    reference = form.get();
    AdoptMainForm(std::move(form));
  }

  // Shows the main form and runs turns until a quit request was handled.
  void Run();
  // Paints and shows the main form's window; the first thing Run does.
  void ShowMainForm();
  // One turn of the loop: one waiting event, or else one idle call. Returns
  // false once a quit request has been handled. Tests drive the game with it.
  bool ProcessTurn();
  bool Terminated() const { return terminated_; }

  // Destroys the main form (its OnDestroy runs).
  void DestroyMainForm();

  void HandleException(const std::exception& error);
  void ShowException(const std::exception& error);

  TBackend& Backend() { return backend_; }
  TForm* MainForm() { return mainForm_.get(); }

 private:
  void AdoptMainForm(std::unique_ptr<TForm> form);
  void HandleEvent(const TPlatformEvent& event);
  void Idle();
  void PresentChanges();
  TBackend& backend_;
  std::unique_ptr<TForm> mainForm_;
  bool terminated_ = false;
  bool waitForEvent_ = false;
};

// The error display's text: the message, with "." appended when it is not
// empty and its last byte sorts after ".".
std::string ErrorBoxText(const std::string& message);
// The program file's name in a path: what follows the last of the system's
// FolderSeparators. The window class on X11 is this name.
std::string ProgramFileName(const std::string& programPath);
// The application title for a program file path: its ProgramFileName, cut
// at its first ".", every character after the first in lower case.
std::string ApplicationTitle(const std::string& programPath);
// The path of the running program file, in UTF-8 (program_file_*.cpp).
std::string ProgramFilePath();
// The characters that end a folder's name in a path: "/" on Linux, "\" and
// "/" on Windows (program_file_*.cpp).
const char* FolderSeparators();

// The one application object of the program (set by TApplication's
// constructor), as the form's handlers reach it.
extern TApplication* Application;

// Suspends the GUI thread; goes through the backend so tests can make it instant.
void Sleep(int milliseconds);
