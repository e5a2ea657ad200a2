// Zeroed arrays for the solver's large tables, straight from the system's
// memory mapping, so that freeing one gives its memory back at once.
//
// An array of at least one huge page starts on a huge page and is asked for
// in huge pages: the state set and the pull table are read at random, and
// with small pages nearly every read would also miss the address cache (the
// TLB). Its tail beyond the last whole huge page stays in small pages, so an
// array takes no more than its size rounded to a small page. A smaller array
// keeps small pages, so that many small shards of the state set do not each
// hold a whole huge page; so does a scratch list read in order, which should
// take no more memory than it has filled.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

constexpr std::size_t HugePage = std::size_t{2} << 20;
constexpr std::size_t SmallPage = std::size_t{4} << 10;
// WebAssembly's memory has no pages of its own kind: aligning an array there
// would only add a huge page of padding to it.
#ifdef __EMSCRIPTEN__
constexpr bool HugePagesExist = false;
#else
constexpr bool HugePagesExist = true;
#endif

// The bytes an array of this size really takes: whole small pages.
inline std::size_t MappedBytes(std::size_t bytes) { return (bytes + SmallPage - 1) / SmallPage * SmallPage; }

enum class TPages { Fit, Small };

template <class T>
class TBigArray {
  static_assert(std::is_trivially_copyable_v<T>, "a TBigArray holds plain values, all zero at first");

 public:
  TBigArray() = default;
  explicit TBigArray(std::size_t count, TPages pages = TPages::Fit)
      : count_(count), bytes_(MappedBytes(count * sizeof(T))) {
    if (bytes_ == 0) return;
    const bool huge = HugePagesExist && pages == TPages::Fit && bytes_ >= HugePage;
    // One huge page more than needed, so the array can start on a huge page.
    mapped_ = bytes_ + (huge ? HugePage : 0);
    void* memory = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<char*>(memory);
    char* aligned = huge ? base_ + (HugePage - reinterpret_cast<std::uintptr_t>(base_) % HugePage) % HugePage : base_;
    madvise(aligned, bytes_, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);  // only hints: either page size works
    data_ = reinterpret_cast<T*>(aligned);
  }
  ~TBigArray() {
    if (base_ != nullptr) munmap(base_, mapped_);
  }
  TBigArray(TBigArray&& other) noexcept { swap(other); }
  TBigArray& operator=(TBigArray&& other) noexcept {
    swap(other);
    return *this;
  }
  TBigArray(const TBigArray&) = delete;
  TBigArray& operator=(const TBigArray&) = delete;

  void swap(TBigArray& other) noexcept {
    std::swap(base_, other.base_), std::swap(data_, other.data_);
    std::swap(count_, other.count_), std::swap(bytes_, other.bytes_), std::swap(mapped_, other.mapped_);
  }

  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return count_; }
  // What the array holds in memory once every page of it is used.
  std::size_t Bytes() const { return bytes_; }

 private:
  char* base_ = nullptr;
  T* data_ = nullptr;
  std::size_t count_ = 0, bytes_ = 0, mapped_ = 0;
};

// A long list made of fixed blocks, for the solver's queues: it grows a
// block at a time and never moves what it holds, so growing costs no copy
// and never holds the old and the new list at once. Resize first, then any
// thread may fill its own part.
template <class T>
class TBlockArray {
 public:
  static constexpr int BlockBits = 20;
  static constexpr std::size_t BlockSize = std::size_t{1} << BlockBits;

  void resize(std::size_t count) {
    while (blocks_.size() * BlockSize < count) blocks_.emplace_back(BlockSize);
    count_ = count;
  }
  void clear() {
    blocks_.clear();
    count_ = 0;
  }
  T& operator[](std::size_t i) { return blocks_[i >> BlockBits][i & (BlockSize - 1)]; }
  const T& operator[](std::size_t i) const { return blocks_[i >> BlockBits][i & (BlockSize - 1)]; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::size_t Bytes() const { return blocks_.size() * MappedBytes(BlockSize * sizeof(T)); }

 private:
  std::vector<TBigArray<T>> blocks_;
  std::size_t count_ = 0;
};

// A list refilled again and again up to a size known beforehand: its memory
// is mapped for that size, and only what is filled is ever taken.
template <class T>
class TScratchList {
 public:
  // Empties the list, making room for at least bound entries. Room is only
  // address space until it is filled, so it grows in large steps: mapping
  // anew costs every thread of the process a flush of its address cache.
  void Reset(std::size_t bound) {
    if (bound > items_.size()) items_ = TBigArray<T>(std::max(bound, 2 * items_.size()), TPages::Small);
    size_ = 0;
  }
  // Makes the list count entries long, to be filled by index, by any thread.
  void Lengthen(std::size_t count) {
    Reset(count);
    size_ = count;
  }
  void push_back(const T& item) { items_[size_++] = item; }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  std::size_t size() const { return size_; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + size_; }

 private:
  TBigArray<T> items_;
  std::size_t size_ = 0;
};
