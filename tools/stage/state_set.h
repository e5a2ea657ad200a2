// Search states packed into 64 bits, and the sharded set that remembers them.
//
//   bits  0-8   ball x - PlayLow (0 to 410)
//   bits  9-17  ball y - PlayLow
//   bits 18-37  the planets' Attract bits
//   bits 38-45  frames left before the next press is allowed
//   bit  46     always set, so no state is the empty slot 0
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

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

// Where a state lives in the set. The ball and flags (38 bits) are scrambled
// by a one-to-one mix; the top bits of the result pick the shard, the rest
// (the remainder) is all a shard keeps of them, since two states of one shard
// with the same remainder have the same ball and flags.
struct TStatePlace {
  int shard;
  std::uint64_t remainder;
  int wait;
};

constexpr int ShardBits = 7;
constexpr int StateShards = 1 << ShardBits;
constexpr int BallAndFlagsBits = 38;
constexpr int RemainderBits = BallAndFlagsBits - ShardBits;

inline TStatePlace PlaceOf(std::uint64_t key) {
  constexpr std::uint64_t Low38 = (std::uint64_t{1} << BallAndFlagsBits) - 1;
  // Each step is one-to-one on 38 bits: an odd factor modulo 2^38, and an
  // xor with the word's own high half.
  std::uint64_t h = (key & Low38) * 0x9E3779B97F4A7C15ull & Low38;
  h ^= h >> 19;
  h = h * 0xC2B2AE3D27D4EB4Full & Low38;
  h ^= h >> 19;
  return {static_cast<int>(h >> RemainderBits), h & ((std::uint64_t{1} << RemainderBits) - 1), StateWait(key)};
}

// One shard: open addressing with linear probing over 5-byte slots, each the
// remainder, the wait and a mark that the slot is taken. The slot a state
// starts from depends on its remainder only, not on its waiting, so the same
// ball and flags with other waits lie next to it and one look covers them
// all. A full shard grows by a quarter (a small one fourfold) into a new
// table of its own: the old and the new table of one shard are held at once,
// never those of the whole set.
class TStateShard {
  static_assert(std::endian::native == std::endian::little, "slots are read as the low bytes of a word");

 public:
  TStateShard() { Allocate(InitialSlots); }

  // Adds the state; false when it was there already.
  bool Insert(const TStatePlace& place) {
    const std::uint64_t value = SlotOf(place);
    std::size_t i = Home(place.remainder);
    for (std::uint64_t slot; (slot = Slot(i)) != 0; i = Next(i)) {
      if (slot == value) return false;
    }
    Put(i, value);
    return true;
  }
  // Adds the state unless it, or the same ball and flags with less waiting,
  // is there: that one can do all this one can, as early or earlier.
  bool InsertUnlessWaitedLess(const TStatePlace& place) { return InsertUnlessWaitedLess(SlotOf(place)); }
  // The same for a state as its slot holds it (SlotOf), for callers that
  // keep states in that form.
  bool InsertUnlessWaitedLess(std::uint64_t value) {
    const std::uint64_t remainder = value & RemainderMask;
    std::size_t i = Home(remainder);
    for (std::uint64_t slot; (slot = Slot(i)) != 0; i = Next(i)) {
      if ((slot & RemainderMask) == remainder && slot <= value) return false;
    }
    Put(i, value);
    return true;
  }
  bool Contains(const TStatePlace& place) const {
    const std::uint64_t value = SlotOf(place);
    for (std::size_t i = Home(place.remainder); Slot(i) != 0; i = Next(i)) {
      if (Slot(i) == value) return true;
    }
    return false;
  }
  // Starts fetching the state's first slots from memory, for a look soon
  // after: a look seldom goes beyond the next cache line. Inlined always,
  // see PrefetchLine.
  [[gnu::always_inline]] void Prefetch(std::uint64_t value) const {
    const unsigned char* first = bytes_.data() + SlotBytes * Home(value & RemainderMask);
    PrefetchLine(first);
    if (reinterpret_cast<std::uintptr_t>(first) % 64 > 64 - 4 * SlotBytes) PrefetchLine(first + 64);
  }

  // What the slot of a state holds: the remainder, the wait above it and the
  // mark that the slot is taken, in 39 bits. For one remainder, the smaller
  // value waits less.
  static std::uint64_t SlotOf(const TStatePlace& place) { return place.remainder | std::uint64_t(place.wait) << RemainderBits | Taken; }

  std::uint64_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  std::size_t Bytes() const { return bytes_.Bytes(); }

 private:
  static constexpr std::size_t SlotBytes = 5;
  static constexpr std::size_t InitialSlots = 800;  // 4000 bytes: one small page
  static constexpr std::uint64_t RemainderMask = (std::uint64_t{1} << RemainderBits) - 1;
  static constexpr std::uint64_t Taken = std::uint64_t{1} << (RemainderBits + 8);
  static_assert(RemainderBits + 8 + 1 <= 8 * SlotBytes, "a slot holds the remainder, the wait and the mark");


  // The remainder scaled to the table: any size of table works.
  std::size_t Home(std::uint64_t remainder) const { return static_cast<std::size_t>((remainder * capacity_) >> RemainderBits); }
  std::size_t Next(std::size_t i) const { return i + 1 == capacity_ ? 0 : i + 1; }

  // A slot is read as a whole word; the table has spare bytes at its end for
  // the last one.
  std::uint64_t Slot(std::size_t i) const {
    std::uint64_t word;
    std::memcpy(&word, bytes_.data() + SlotBytes * i, sizeof word);
    return word & ((std::uint64_t{1} << (8 * SlotBytes)) - 1);
  }
  void Put(std::size_t i, std::uint64_t value) {
    std::memcpy(bytes_.data() + SlotBytes * i, &value, SlotBytes);
    // Kept at most two thirds full, so a look ends after a few slots.
    if (++size_ * 3 > capacity_ * 2) Grow();
  }

  // A table of at least this many slots, filling its last page.
  void Allocate(std::size_t slots) {
    const std::size_t bytes = MappedBytes(slots * SlotBytes + sizeof(std::uint64_t));
    bytes_ = TBigArray<unsigned char>(bytes);
    // Written once now, as it will all be used: a page first met by a look
    // would be mapped read-only and then remapped at the first insert, which
    // makes every thread of the process flush its address cache.
    std::memset(bytes_.data(), 0, bytes);
    capacity_ = (bytes - sizeof(std::uint64_t)) / SlotBytes;
  }

  void Grow() {
    // Small tables grow fast: each new table is a call to the system.
    const std::size_t slots = bytes_.Bytes() < HugePage / 2 ? 4 * capacity_ : capacity_ + capacity_ / 4;
    TBigArray<unsigned char> old(std::move(bytes_));
    const std::size_t oldCapacity = capacity_;
    Allocate(slots);
    for (std::size_t k = 0; k < oldCapacity; ++k) {
      std::uint64_t value;
      std::memcpy(&value, old.data() + SlotBytes * k, sizeof value);
      value &= (std::uint64_t{1} << (8 * SlotBytes)) - 1;
      if (value == 0) continue;
      std::size_t i = Home(value & RemainderMask);
      while (Slot(i) != 0) i = Next(i);
      std::memcpy(bytes_.data() + SlotBytes * i, &value, SlotBytes);
    }
  }

  TBigArray<unsigned char> bytes_;
  std::size_t capacity_ = 0;
  std::uint64_t size_ = 0;
};

// Every state seen, in shards that grow one at a time. Different shards may
// be used by different threads at once; one shard by one thread at a time.
class TStateSet {
 public:
  TStateSet() : shards_(StateShards) {}

  TStateShard& Shard(int s) { return shards_[static_cast<std::size_t>(s)]; }

  bool Insert(std::uint64_t key) {
    const TStatePlace place = PlaceOf(key);
    return Shard(place.shard).Insert(place);
  }
  bool InsertUnlessWaitedLess(std::uint64_t key) {
    const TStatePlace place = PlaceOf(key);
    return Shard(place.shard).InsertUnlessWaitedLess(place);
  }
  bool Contains(std::uint64_t key) const {
    const TStatePlace place = PlaceOf(key);
    return shards_[static_cast<std::size_t>(place.shard)].Contains(place);
  }

  std::uint64_t Size() const {
    std::uint64_t size = 0;
    for (const TStateShard& shard : shards_) size += shard.Size();
    return size;
  }
  std::size_t Bytes() const {
    std::size_t bytes = 0;
    for (const TStateShard& shard : shards_) bytes += shard.Bytes();
    return bytes;
  }

 private:
  std::vector<TStateShard> shards_;
};
