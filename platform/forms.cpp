#include "platform/forms.h"

bool TControl::Contains(int clientX, int clientY) const {
  return clientX >= Left && clientX < Left + Width && clientY >= Top && clientY < Top + Height;
}

TCanvas& TPaintBox::Canvas() { return *canvas_; }

TForm::TForm() = default;
TForm::~TForm() = default;

void TForm::InsertControl(TControl& control) { controls_.push_back(&control); }

void TForm::BuildWindow(TBackend& backend) {
  backend.CreateGameWindow({Caption, Left, Top, ClientWidth, ClientHeight, Icon32, Icon16});
  outer_ = backend.OuterSize();
  client_.SetSize(ClientWidth, ClientHeight);
  backend.AdoptClientArea(client_);
  for (TControl* control : controls_) {
    if (auto* paintBox = dynamic_cast<TPaintBox*>(control)) {
      paintBox->canvas_ =
          std::make_unique<TCanvas>(client_, paintBox->Left, paintBox->Top, paintBox->Width, paintBox->Height);
    }
  }
}

void TForm::Repaint() {
  TCanvas& canvas = client_.Canvas();
  canvas.Pen.Color = Color;
  canvas.Brush.Color = Color;
  canvas.Rectangle(0, 0, client_.Width(), client_.Height());
  for (TControl* control : controls_) control->Paint(client_);
}

// A press goes to the paint box holding the pointer, else to the paint box
// under it; presses anywhere else reach nothing. A left press on a paint box
// makes it hold the pointer until the left button is released, so presses of
// other buttons meanwhile reach it wherever they happen.
void TForm::HandleMouse(const TPlatformEvent& event) {
  if (event.kind == TPlatformEvent::Kind::MouseUp) {
    if (event.button == TMouseButton::mbLeft) captured_ = nullptr;
    return;
  }
  if (event.kind != TPlatformEvent::Kind::MouseDown) return;
  TPaintBox* target = captured_;
  if (target == nullptr) {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      if ((*it)->Contains(event.x, event.y)) {
        target = dynamic_cast<TPaintBox*>(*it);
        break;
      }
    }
  }
  if (target == nullptr) return;
  if (event.button == TMouseButton::mbLeft) captured_ = target;
  if (target->OnMouseDown) {
    target->OnMouseDown(target, event.button, TShiftState{}, event.x - target->Left, event.y - target->Top);
  }
}
