// Search states packed into 64 bits, and the sharded set that remembers them.
//
//   bits  0-8   ball x - PlayLow (0 to 410)
//   bits  9-17  ball y - PlayLow
//   bits 18-37  the planets' Attract bits
//   bits 38-45  frames left before the next press is allowed
//   bit  46     always set, so no state is 0
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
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

constexpr int ShardBits = 7;
constexpr int StateShards = 1 << ShardBits;

// Where a state lives in the set: its shard, and the value the shard keeps
// for it (never 0).
struct TStatePlace {
  int shard;
  std::uint64_t value;
};

// How one search keeps its states. Only the bits a stage can use are kept:
// the ball, one Attract bit for each of its planets, and as many bits of
// waiting as the gap needs. The ball and flags are scrambled by a one-to-one
// mix; the top bits of the result pick the shard and the rest (the
// remainder) is all a shard keeps of them. A shard's value is the remainder,
// the wait below it and a mark above both, so for one ball and flags the
// smaller value waits less. The values fit 32 bits when the planets and the
// gap's bits come to 20 or fewer (13 planets with a gap of 4 come to 15).
class TStateCode {
 public:
  TStateCode(int planets, int gap)
      : ballAndFlagsBits_(18 + std::clamp(planets, 0, PlanetSlots)),
        waitBits_(std::bit_width(static_cast<unsigned>(std::clamp(gap, 1, MaxWait + 1) - 1))),
        remainderBits_(ballAndFlagsBits_ - ShardBits) {}

  int RemainderBits() const { return remainderBits_; }
  int WaitBits() const { return waitBits_; }
  int ValueBits() const { return remainderBits_ + waitBits_ + 1; }
  bool Narrow() const { return ValueBits() <= 32; }

  // The key's planets and wait must lie within those the code was made for.
  TStatePlace PlaceOf(std::uint64_t key) const {
    const int bits = ballAndFlagsBits_;
    const std::uint64_t all = (std::uint64_t{1} << bits) - 1;
    // Each step is one-to-one on these bits: an odd factor modulo 2^bits,
    // and an xor with the word's own high part.
    std::uint64_t h = (key & all) * 0x9E3779B97F4A7C15ull & all;
    h ^= h >> (bits / 2);
    h = h * 0xC2B2AE3D27D4EB4Full & all;
    h ^= h >> (bits / 2);
    const std::uint64_t remainder = h & ((std::uint64_t{1} << remainderBits_) - 1);
    return {static_cast<int>(h >> remainderBits_), ValueOf(remainder, StateWait(key))};
  }
  std::uint64_t ValueOf(std::uint64_t remainder, int wait) const {
    return std::uint64_t{1} << (remainderBits_ + waitBits_) | remainder << waitBits_ | static_cast<std::uint64_t>(wait);
  }

 private:
  int ballAndFlagsBits_, waitBits_, remainderBits_;
};

// One shard: open addressing with linear probing in which the values stand
// in order. A value's home slot is its remainder scaled to the table, so
// homes rise with the values; a new value is put in its place and those
// after it in its run move up one slot. A look therefore stops at the first
// value not below the one sought, the same ball and flags with other waits
// lie side by side, and growing is one pass in order over the old table.
// The table does not wrap: a run may go on into spare slots past the last
// home, and a zero slot after those ends every look. A run that would reach
// that zero doubles the spare slots, which only many waits of the same few
// states can bring about.
//
// A shard is told before each frame's looks how many may come (Reserve) and
// grows then, never during them (it grows as it fills for a caller that
// does not tell it). Its sizes step by half from a small start,
// each shard's steps set apart from the others', so the shards do not all
// grow at once and the set as a whole stays about 70 % full.
template <class TSlot>
class TStateShard {
  static_assert(std::is_unsigned_v<TSlot>);

 public:
  using TValue = TSlot;

  TStateShard(const TStateCode& code, int shard)
      : waitBits_(code.WaitBits()),
        remainderBits_(code.RemainderBits()),
        stagger_(static_cast<double>(shard) / StateShards) {
    Allocate(0, InitialSpare);
  }

  // Adds the value unless it, or the same ball and flags with less waiting,
  // is there: that state can do all this one can, as early or earlier.
  bool InsertUnlessWaitedLess(TSlot value) { return Place(value & ~WaitMask(), value); }
  // Adds the value; false when it is there already.
  bool Insert(TSlot value) { return Place(value, value); }
  bool Contains(TSlot value) const { return slots_[Seek(value)] == value; }

  // Whether more values would make the shard grow, and room for them.
  bool NeedsRoom(std::size_t more) const { return !Fits(size_ + more, capacity_); }
  void Reserve(std::size_t more) {
    if (Fits(size_ + more, capacity_)) return;
    int level = level_ + Step();
    while (!Fits(size_ + more, CapacityAt(level))) ++level;
    Grow(level, spare_);
  }

  // Starts fetching a value's home and the slots after it, for a look soon
  // after (inlined always, see PrefetchLine).
  [[gnu::always_inline]] void Prefetch(TSlot value) const {
    const TSlot* home = slots_.data() + Home(value);
    PrefetchLine(home);
    PrefetchLine(reinterpret_cast<const char*>(home) + 64);
  }

  std::uint64_t Size() const { return size_; }
  std::size_t Capacity() const { return capacity_; }
  std::size_t Bytes() const { return slots_.Bytes(); }

 private:
  static constexpr std::size_t InitialSlots = 1000, InitialSpare = 256;
  static constexpr double Growth = 1.5, MostFull = 0.85;

  TSlot WaitMask() const { return static_cast<TSlot>((TSlot{1} << waitBits_) - 1); }
  std::size_t Home(TSlot value) const {
    const std::uint64_t remainder =
        (static_cast<std::uint64_t>(value) >> waitBits_) & ((std::uint64_t{1} << remainderBits_) - 1);
    return static_cast<std::size_t>((remainder * capacity_) >> remainderBits_);
  }
  // The first slot from low's home on that holds low or more, or is empty.
  std::size_t Seek(TSlot low) const {
    std::size_t i = Home(low);
    while (slots_[i] != 0 && slots_[i] < low) ++i;
    return i;
  }
  bool Place(TSlot low, TSlot value) {
    const std::size_t i = Seek(low);
    if (slots_[i] != 0 && slots_[i] <= value) return false;
    std::size_t end = i;
    while (slots_[end] != 0) ++end;
    if (end >= capacity_ + spare_) {  // the run reached the zero at the end
      Grow(level_, 2 * spare_);
      return Place(low, value);
    }
    for (std::size_t j = end; j > i; --j) slots_[j] = slots_[j - 1];
    slots_[i] = value;
    // Only a caller that did not reserve gets here: the search never does.
    if (!Fits(++size_, capacity_)) Reserve(0);
    return true;
  }

  static bool Fits(std::uint64_t values, std::size_t capacity) {
    return static_cast<double>(values) <= MostFull * static_cast<double>(capacity);
  }
  // Small tables take several steps at once: each new table is a call to the
  // system.
  int Step() const { return capacity_ * sizeof(TSlot) < (std::size_t{256} << 10) ? 3 : 1; }
  std::size_t CapacityAt(int level) const {
    return static_cast<std::size_t>(std::ceil(InitialSlots * std::pow(Growth, level + stagger_)));
  }

  // An empty table at this level with this many spare slots, and the zero
  // after them; every slot of it will be used.
  void Allocate(int level, std::size_t spare) {
    level_ = level, spare_ = spare;
    capacity_ = CapacityAt(level);
    slots_ = TBigArray<TSlot>(capacity_ + spare_ + 1, TPages::Fit, TTouch::Now);
  }

  // The values in order into a new table: each goes to its home or just
  // after the one before it. An empty old slot writes a zero where the next
  // value would go, which keeps the pass free of branches that guess wrong.
  void Grow(int level, std::size_t spare) {
    TBigArray<TSlot> old(std::move(slots_));
    for (;; spare *= 2) {
      Allocate(level, spare);
      std::size_t next = 0;
      bool fits = true;
      for (std::size_t k = 0; k < old.size(); ++k) {
        const TSlot value = old[k];
        const std::size_t at = std::max(Home(value), next);  // the home of 0 is slot 0
        if (value != 0 && at >= capacity_ + spare_) {
          fits = false;
          break;
        }
        slots_[at] = value;
        next = value != 0 ? at + 1 : next;
      }
      if (fits) return;
    }
  }

  TBigArray<TSlot> slots_;
  int waitBits_, remainderBits_;
  double stagger_;
  int level_ = 0;
  std::size_t capacity_ = 0, spare_ = 0;
  std::uint64_t size_ = 0;
};

// Every state seen, in shards of 32-bit values where the code allows it and
// of 64-bit ones otherwise. Different shards may be used by different
// threads at once; one shard by one thread at a time.
class TStateSet {
 public:
  explicit TStateSet(const TStateCode& code) : code_(code) {
    for (int s = 0; s < StateShards; ++s) {
      if (code.Narrow()) {
        narrow_.emplace_back(code, s);
      } else {
        wide_.emplace_back(code, s);
      }
    }
  }

  const TStateCode& Code() const { return code_; }

  // Calls f with shard s as it is, TStateShard<std::uint32_t> or <std::uint64_t>.
  template <class F>
  decltype(auto) WithShard(int s, F&& f) {
    const auto at = static_cast<std::size_t>(s);
    return code_.Narrow() ? f(narrow_[at]) : f(wide_[at]);
  }
  template <class F>
  decltype(auto) WithShard(int s, F&& f) const {
    const auto at = static_cast<std::size_t>(s);
    return code_.Narrow() ? f(narrow_[at]) : f(wide_[at]);
  }

  bool Insert(std::uint64_t key) {
    const TStatePlace place = code_.PlaceOf(key);
    return WithShard(place.shard,
                     [&](auto& shard) { return shard.Insert(static_cast<ValueOf<decltype(shard)>>(place.value)); });
  }
  bool InsertUnlessWaitedLess(std::uint64_t key) {
    const TStatePlace place = code_.PlaceOf(key);
    return WithShard(place.shard, [&](auto& shard) {
      return shard.InsertUnlessWaitedLess(static_cast<ValueOf<decltype(shard)>>(place.value));
    });
  }
  bool Contains(std::uint64_t key) const {
    const TStatePlace place = code_.PlaceOf(key);
    return WithShard(place.shard, [&](const auto& shard) {
      return shard.Contains(static_cast<ValueOf<decltype(shard)>>(place.value));
    });
  }

  std::uint64_t Size() const {
    std::uint64_t size = 0;
    for (int s = 0; s < StateShards; ++s) size += WithShard(s, [](const auto& shard) { return shard.Size(); });
    return size;
  }
  std::size_t Bytes() const {
    std::size_t bytes = 0;
    for (int s = 0; s < StateShards; ++s) bytes += WithShard(s, [](const auto& shard) { return shard.Bytes(); });
    return bytes;
  }

 private:
  template <class TShard>
  using ValueOf = typename std::remove_cvref_t<TShard>::TValue;

  TStateCode code_;
  std::vector<TStateShard<std::uint32_t>> narrow_;
  std::vector<TStateShard<std::uint64_t>> wide_;
};
