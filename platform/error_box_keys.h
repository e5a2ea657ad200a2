// Which key presses dismiss the error box. The box's window (error_box_x11.cpp)
// tells this rule what the window system reports, and closes the box when a
// release says so; no window system is seen here, so a test plays key
// sequences through it directly.
//
// The rule: Return, keypad Enter, Space and Escape dismiss the box when
// released after a press that began while the box took keys. The box takes
// keys while it has the keyboard focus or the pointer is over it, whichever
// the window system goes by (with a window manager, the focus; without one,
// or once the window manager has gone and the focus follows the pointer,
// the pointer). A key that was already down when the box began to take keys
// dismisses nothing, however long its repeats go on, until it is released
// and pressed again; so does a press that was cut off by the box losing
// the keys before its release.
#pragma once

#include <cstdint>

enum class TBoxKey : std::uint8_t { Return, KeypadEnter, Space, Escape };

// The dismissing keys that are down, one bit each.
class TBoxKeySet {
 public:
  TBoxKeySet() = default;
  static TBoxKeySet Of(TBoxKey key) { return TBoxKeySet(Bit(key)); }
  TBoxKeySet Without(TBoxKeySet other) const { return TBoxKeySet(static_cast<std::uint8_t>(bits_ & ~other.bits_)); }
  bool Has(TBoxKey key) const { return (bits_ & Bit(key)) != 0; }
  void Add(TBoxKey key) { bits_ |= Bit(key); }
  void Remove(TBoxKey key) { bits_ = static_cast<std::uint8_t>(bits_ & ~Bit(key)); }

 private:
  explicit TBoxKeySet(std::uint8_t bits) : bits_(bits) {}
  static std::uint8_t Bit(TBoxKey key) { return static_cast<std::uint8_t>(1U << static_cast<unsigned>(key)); }
  std::uint8_t bits_ = 0;
};

class TErrorBoxKeys {
 public:
  // Called when the box gains or loses the keyboard focus, and when the
  // pointer enters or leaves it.
  void Focus(bool focused);
  void Pointer(bool over);
  // Called with the dismissing keys the keyboard holds down, as the window
  // system tells them right after the box gained the focus or the pointer
  // (before any later key event): those not pressed in the box count as
  // held from before.
  void KeysDown(TBoxKeySet down);

  // A dismissing key went down; `repeat` when the window system says it is
  // a repeat of a key held down.
  void Press(TBoxKey key, bool repeat);
  // A dismissing key came up: true when this release dismisses the box.
  bool Release(TBoxKey key);

  bool TakesKeys() const { return focused_ || pointerOver_; }

 private:
  void Change(bool& flag, bool value);

  bool focused_ = false;
  bool pointerOver_ = false;
  TBoxKeySet pressed_;  // went down while the box took keys, not yet released
  TBoxKeySet held_;     // were down when the box began to take keys
};
