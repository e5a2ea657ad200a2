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
// take no more memory than it has filled. Huge pages are only asked for:
// where the system has none (or no hint for them), the arrays work the same.
//
// An array that will be used whole can be touched at once (TTouch::Now): its
// pages are then made in one call, not one fault at a time, and a page
// first met by a read is not mapped read-only and then remapped at the
// first write, which makes every thread of the process flush its address
// cache.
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

// Asks for the cache line at p ahead of its use. GCC judges a function whose
// only work is prefetching to do nothing the program can see and drops its
// calls before it would inline them, so this one and every function built
// on it are always inlined: their prefetches then stay in the loops that
// call them.
[[gnu::always_inline]] inline void PrefetchLine(const void* p) { __builtin_prefetch(p); }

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
enum class TTouch { Later, Now };

template <class T>
class TBigArray {
  static_assert(std::is_trivially_copyable_v<T>, "a TBigArray holds plain values, all zero at first");

 public:
  TBigArray() = default;
  explicit TBigArray(std::size_t count, TPages pages = TPages::Fit, TTouch touch = TTouch::Later)
      : count_(count), bytes_(MappedBytes(count * sizeof(T))) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    if (bytes_ == 0) return;
    const bool huge = HugePagesExist && pages == TPages::Fit && bytes_ >= HugePage;
    // One huge page more than needed, so the array can start on a huge page.
    mapped_ = bytes_ + (huge ? HugePage : 0);
    void* memory = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<char*>(memory);
    char* aligned = huge ? base_ + (HugePage - reinterpret_cast<std::uintptr_t>(base_) % HugePage) % HugePage : base_;
    AskForPages(aligned, huge);
    data_ = reinterpret_cast<T*>(aligned);
    if (touch == TTouch::Now) Touch();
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
  // Only hints: either page size works.
  void AskForPages([[maybe_unused]] char* aligned, [[maybe_unused]] bool huge) {
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
    madvise(aligned, bytes_, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
#endif
  }
  // Makes every page now. MADV_POPULATE_WRITE (Linux 5.14) makes them in
  // one call, huge pages included; elsewhere a write to each small page
  // (the pages are zero already). WebAssembly's memory is there already.
  void Touch() {
    if constexpr (!HugePagesExist) return;
#ifdef MADV_POPULATE_WRITE
    if (madvise(data_, bytes_, MADV_POPULATE_WRITE) == 0) return;
#endif
    volatile char* bytes = reinterpret_cast<char*>(data_);
    for (std::size_t at = 0; at < bytes_; at += SmallPage) bytes[at] = 0;
  }

  char* base_ = nullptr;
  T* data_ = nullptr;
  std::size_t count_ = 0, bytes_ = 0, mapped_ = 0;
};

// A long list made of fixed blocks, for the solver's queues: it grows a
// block at a time and never moves what it holds, so growing costs no copy
// and never holds the old and the new list at once. Resize first, then any
// thread may fill its own part. Shortening keeps the blocks for the next
// growth until Trim gives back all but one spare.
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
  void Trim() {
    const std::size_t used = (count_ + BlockSize - 1) / BlockSize;
    if (blocks_.size() > used + 1) blocks_.resize(used + 1);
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
