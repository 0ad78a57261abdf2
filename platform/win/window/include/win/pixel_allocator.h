// Memory of whole-window pictures. Such a block runs to megabytes, and each 4 KiB of it costs a
// page fault when first touched: most of a window's first paint. A block of a huge page or more
// starts on a huge-page boundary and asks for huge pages, a fault each 2 MiB. The last such block
// let go of serves the next one of its length: a window presents pictures of one size over and
// over, and a block mapped anew would take its faults again.
#pragma once

#include <cstddef>

namespace win {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Under the address checker every block comes from the heap, whose bounds it guards.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHugePixelBlocks = false;
#elif defined(__has_feature)
constexpr bool kHugePixelBlocks = !__has_feature(address_sanitizer);
#else
constexpr bool kHugePixelBlocks = true;
#endif

void* AllocatePixels(std::size_t bytes);
void FreePixels(void* block, std::size_t bytes) noexcept;

template <class T>
struct PixelAllocator {
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixels(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) noexcept { FreePixels(block, n * sizeof(T)); }
  template <class U>
  bool operator==(const PixelAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace win
