// The form and its components, as the game's window is described: a form
// with a background picture (TImage) and a paint box that shows the frames
// and reports mouse presses (TPaintBox).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "graphics.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

struct TShiftState {
  bool ssDouble = false;  // never read by the game, kept for the handler's shape
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

class TForm;

class TControl : public TObject {
 public:
  int Left = 0, Top = 0, Width = 0, Height = 0;
  virtual void Paint(TBitmap& client) = 0;  // on a repaint of the window
  bool Contains(int clientX, int clientY) const;
};

// A picture from a file, a Windows bitmap. Empty until loaded.
class TPicture {
 public:
  TPicture() = default;
  // A picture that a control shows keeps, from a file, only the top-left
  // part that fits the control's size when the file is loaded.
  explicit TPicture(const TControl& shownBy) : shownBy_(&shownBy) {}
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // Raises EFOpenError when the file cannot be opened and EInvalidGraphic when
  // it is not a readable Windows bitmap (or its pixels find no memory); the
  // picture is then left empty.
  void LoadFromFile(const std::string& fileName);
  const TBitmap* Bitmap() const { return bitmap_.get(); }
  void Assign(std::unique_ptr<TBitmap> bitmap) { bitmap_ = std::move(bitmap); }

 private:
  TSize KeptSize() const;
  const TControl* shownBy_ = nullptr;
  std::unique_ptr<TBitmap> bitmap_;
};

// Shows its picture unscaled from its top-left corner, cut off at its size;
// a picture loaded from a file keeps no more than that.
class TImage : public TControl {
 public:
  TPicture Picture{*this};
  void Paint(TBitmap& client) override;
};

// Draws nothing by itself; its canvas draws on the window's client area with
// the origin at the paint box's corner and clips to the paint box.
class TPaintBox : public TControl {
 public:
  TMouseEvent OnMouseDown;
  TCanvas& Canvas();
  void Paint(TBitmap&) override {}

 private:
  friend class TForm;
  std::unique_ptr<TCanvas> canvas_;
};

class TForm : public TObject {
 public:
  TForm();
  ~TForm() override;

  // The form description.
  std::string Caption;
  int Left = 0, Top = 0;
  int ClientWidth = 0, ClientHeight = 0;
  TColor Color = clBtnFace;
  const TBitmap* Icon32 = nullptr;
  const TBitmap* Icon16 = nullptr;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

  // The window's outer size, known once the window exists.
  int Width() const { return outer_.cx; }
  int Height() const { return outer_.cy; }

  // Called by the form's constructor for each component, lowest first.
  void InsertControl(TControl& control);

  // The composed client area: window colour, then each control's picture.
  TBitmap& ClientArea() { return client_; }
  const TBitmap& ClientArea() const { return client_; }
  void Repaint();

  // Routes a press or release in client pixels to the paint box that should
  // get it: the one under the pointer, or the one holding the pointer while
  // its left button is down.
  void HandleMouse(const TPlatformEvent& event);

 private:
  friend class TApplication;
  void BuildWindow(TBackend& backend);  // sizes the client area, makes canvases
  std::vector<TControl*> controls_;
  TBitmap client_;
  TSize outer_;
  TPaintBox* captured_ = nullptr;
};
