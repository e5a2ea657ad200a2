// Search states packed into 64 bits, and the flat set that remembers them.
//
//   bits  0-8   ball x - PlayLow (0 to 410)
//   bits  9-17  ball y - PlayLow
//   bits 18-37  the planets' Attract bits
//   bits 38-45  frames left before the next press is allowed
//   bit  46     always set, so no state is the empty slot 0
#pragma once

#include <cstdint>

#include "tools/stage/big_array.h"
#include "tools/stage/stage_model.h"

constexpr int MaxWait = 255;

inline std::uint64_t PackState(int x, int y, std::uint32_t mask, int wait) {
  return std::uint64_t(x - PlayLow) | std::uint64_t(y - PlayLow) << 9 | std::uint64_t(mask) << 18 |
         std::uint64_t(wait) << 38 | std::uint64_t{1} << 46;
}
inline int StateX(std::uint64_t key) { return static_cast<int>(key & 0x1FF) + PlayLow; }
inline int StateY(std::uint64_t key) { return static_cast<int>((key >> 9) & 0x1FF) + PlayLow; }
inline std::uint32_t StateMask(std::uint64_t key) { return static_cast<std::uint32_t>((key >> 18) & 0xFFFFF); }
inline int StateWait(std::uint64_t key) { return static_cast<int>((key >> 38) & 0xFF); }

// Open addressing with linear probing over one flat array of 64-bit slots,
// doubled when it is half full. The slot a state starts from depends on its
// ball and flags only, not on its waiting, so the same ball and flags with
// other waits lie next to it and one look covers them all.
class TStateSet {
 public:
  TStateSet() : slots_(std::size_t{1} << InitialBits), mask_(slots_.size() - 1), shift_(64 - InitialBits) {}

  // Adds the state; false when it was there already.
  bool Insert(std::uint64_t key) {
    std::size_t i = Home(key);
    for (; slots_[i] != 0; i = (i + 1) & mask_) {
      if (slots_[i] == key) return false;
    }
    Put(i, key);
    return true;
  }
  // Adds the state unless it, or the same ball and flags with less waiting,
  // is there: that one can do all this one can, as early or earlier.
  bool InsertUnlessWaitedLess(std::uint64_t key) {
    const std::uint64_t ballAndFlags = key & ~WaitBits;
    std::size_t i = Home(key);
    for (; slots_[i] != 0; i = (i + 1) & mask_) {
      if ((slots_[i] & ~WaitBits) == ballAndFlags && (slots_[i] & WaitBits) <= (key & WaitBits)) return false;
    }
    Put(i, key);
    return true;
  }
  bool Contains(std::uint64_t key) const {
    for (std::size_t i = Home(key); slots_[i] != 0; i = (i + 1) & mask_) {
      if (slots_[i] == key) return true;
    }
    return false;
  }
  // Starts fetching the key's slots from memory, for an Insert soon after.
  void Prefetch(std::uint64_t key) const { __builtin_prefetch(&slots_[Home(key)]); }

  std::uint64_t Size() const { return size_; }

 private:
  static constexpr int InitialBits = 18;  // 2 MB: one huge page
  static constexpr std::uint64_t WaitBits = std::uint64_t{0xFF} << 38;

  // Fibonacci hashing of the ball and flags: the top bits of the product
  // pick the slot.
  std::size_t Home(std::uint64_t key) const {
    return static_cast<std::size_t>(((key & ~WaitBits) * 0x9E3779B97F4A7C15ull) >> shift_);
  }

  void Put(std::size_t i, std::uint64_t key) {
    slots_[i] = key;
    if (++size_ * 2 > slots_.size()) Grow();
  }

  void Grow() {
    TBigArray<std::uint64_t> old(slots_.size() * 2);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    --shift_;
    for (std::size_t k = 0; k < old.size(); ++k) {
      const std::uint64_t key = old[k];
      if (key == 0) continue;
      std::size_t i = Home(key);
      while (slots_[i] != 0) i = (i + 1) & mask_;
      slots_[i] = key;
    }
  }

  TBigArray<std::uint64_t> slots_;
  std::size_t mask_;
  int shift_;
  std::uint64_t size_ = 0;
};
