// Storage for large arrays that are filled straight from a file (the
// covariance matrix can be hundreds of megabytes): elements are not zeroed
// before the read overwrites them, and large blocks ask the system for huge
// pages, so that filling them costs little more than reading the bytes.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

template <class T>
struct LargeArrayAllocator {
  using value_type = T;
  // Blocks from this size on are aligned to huge pages and marked for them.
  static constexpr std::size_t kHugeThreshold = std::size_t(4) << 20;
  static constexpr std::size_t kHugePage = std::size_t(2) << 20;

  LargeArrayAllocator() = default;
  template <class U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugeThreshold) return static_cast<T*>(::operator new(bytes));
    const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (!block) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    ::madvise(block, rounded, MADV_HUGEPAGE);  // a hint: ignored where not offered
#endif
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) < kHugeThreshold) ::operator delete(p);
    else std::free(p);
  }
  // Default-initialisation: a new element of a trivial type is left as it is.
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const LargeArrayAllocator<U>&) const { return true; }
};

// A vector whose resize leaves new elements unset (for reals: not zeroed).
template <class T>
using LargeArray = std::vector<T, LargeArrayAllocator<T>>;
