/*
 * Turns focus, pointer and key reports into one answer: whether a key's release ends a press that
 * began in the box.
 */
#include "platform/error_box_keys.h"

void TErrorBoxKeys::Focus(bool focused) { Change(focused_, focused); }

void TErrorBoxKeys::Pointer(bool over) { Change(pointerOver_, over); }

// Ceasing to take keys, the box forgets the presses that began inside.
void TErrorBoxKeys::Change(bool& flag, bool value) {
  const bool took = TakesKeys();
  flag = value;
  if (took && !TakesKeys()) pressed_ = TBoxKeySet();
}

void TErrorBoxKeys::KeysDown(TBoxKeySet down) {
  // A press begun under focus stays out of `held_` when the pointer then enters too.
  if (TakesKeys()) held_ = down.Without(pressed_);
}

void TErrorBoxKeys::Press(TBoxKey key, bool repeat) {
  if (!TakesKeys() || repeat || held_.Has(key)) return;
  pressed_.Add(key);
}

bool TErrorBoxKeys::Release(TBoxKey key) {
  // Decided before the key leaves both sets, which lets its next press count.
  const bool dismisses = TakesKeys() && pressed_.Has(key);
  pressed_.Remove(key);
  held_.Remove(key);
  return dismisses;
}
