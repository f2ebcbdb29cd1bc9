// Working storage of a call, sized from the call's counts. A call that asks for more than the
// machine gives fails as a whole with the size that could not be had, which the gateway reports
// as module:outOfMemory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace lifecycle {

// A failed allocation of `bytes` bytes (a double: a size beyond 64 bits is reported as it is).
struct OutOfMemory : std::bad_alloc {
  explicit OutOfMemory(double bytes) : bytes(bytes) {}
  const char* what() const noexcept override { return "not enough memory"; }
  double bytes;
};

// Runs change(n) on storage for n elements of T; a failure, for want of memory or because n
// elements cannot be addressed at all, is thrown as OutOfMemory with the bytes asked for.
template <class T, class Change>
void change_storage(std::int64_t n, Change change) {
  try {
    change(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    throw OutOfMemory(static_cast<double>(n) * sizeof(T));
  } catch (const std::length_error&) {
    throw OutOfMemory(static_cast<double>(n) * sizeof(T));
  }
}

// Sizes `storage` to n value-initialised elements, or throws OutOfMemory.
template <class T, class Allocator>
void size_storage(std::vector<T, Allocator>& storage, std::int64_t n) {
  change_storage<T>(n, [&](std::size_t k) { storage.resize(k); });
}

// Storage that starts on a cache line (64 bytes), for arrays the kernels read and write in lanes:
// an AVX-512 lane group is a whole line there, where at the C library's 16-byte alignment three
// groups in four straddle two lines.
template <class T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t line{64};
  CacheLineAllocator() = default;
  template <class U>
  CacheLineAllocator(const CacheLineAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), line)); }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, line); }
  friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator&) { return true; }
};

template <class T>
using CacheLineVector = std::vector<T, CacheLineAllocator<T>>;

// The doubles of n rounded up to whole cache lines: the stride of arrays laid end to end in one
// CacheLineVector, so that each of them starts on a line too.
inline std::int64_t whole_lines_of_doubles(std::int64_t n) { return (n + 7) / 8 * 8; }

// Room for n elements of T on cache lines, allocated and left unwritten: for storage that one
// thread allocates and others construct and write first (std::uninitialized_fill_n and the like),
// each in its own part. Throws OutOfMemory.
template <class T>
class UnwrittenStorage {
 public:
  explicit UnwrittenStorage(std::int64_t n) : n_(static_cast<std::size_t>(n)) {
    change_storage<T>(n, [&](std::size_t k) {
      if (k > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::length_error("too many elements");
      data_ = CacheLineAllocator<T>().allocate(k);
    });
  }
  ~UnwrittenStorage() { CacheLineAllocator<T>().deallocate(data_, n_); }
  UnwrittenStorage(const UnwrittenStorage&) = delete;
  UnwrittenStorage& operator=(const UnwrittenStorage&) = delete;

  T* data() const { return data_; }

 private:
  std::size_t n_;
  T* data_ = nullptr;
};

}  // namespace lifecycle
