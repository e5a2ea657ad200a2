// A zeroed array for the solver's large tables, asked for in huge pages: the
// state set and the pull table are read at random, and with small pages
// nearly every read would also miss the address cache (the TLB).
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class TBigArray {
  static_assert(std::is_trivially_copyable_v<T>, "a TBigArray holds plain values, all zero at first");

 public:
  TBigArray() = default;
  explicit TBigArray(std::size_t count) : count_(count), bytes_(RoundUp(count * sizeof(T))) {
    if (bytes_ == 0) return;
    // One huge page more than needed, so the array can start on a huge page.
    void* memory = mmap(nullptr, bytes_ + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<char*>(memory);
    char* aligned = base_ + (HugePage - reinterpret_cast<std::uintptr_t>(base_) % HugePage) % HugePage;
    madvise(aligned, bytes_, MADV_HUGEPAGE);  // only a hint: small pages work too
    data_ = reinterpret_cast<T*>(aligned);
  }
  ~TBigArray() {
    if (base_ != nullptr) munmap(base_, bytes_ + HugePage);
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
    std::swap(count_, other.count_), std::swap(bytes_, other.bytes_);
  }

  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return count_; }

 private:
  static constexpr std::size_t HugePage = std::size_t{2} << 20;
  static std::size_t RoundUp(std::size_t bytes) { return (bytes + HugePage - 1) / HugePage * HugePage; }

  char* base_ = nullptr;
  T* data_ = nullptr;
  std::size_t count_ = 0, bytes_ = 0;
};
