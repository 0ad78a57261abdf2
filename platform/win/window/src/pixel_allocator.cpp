/*
 * Hands out pixel memory from the heap for small blocks and from anonymous mappings for large
 * ones, and keeps one freed mapping for reuse. AllocatePixels and FreePixels each work out from
 * the byte count which source applies, so a block must be freed with the size it was allocated
 * with. A freed mapping goes into the shared slot, and the next request of the same rounded length
 * takes it back, old contents included.
 */
#include <win/pixel_allocator.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace win {
namespace {

std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t step) { return (value + step - 1) / step * step; }

std::size_t MappedLength(std::size_t bytes) {
  static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  return RoundUp(bytes, page);
}

// Threads present pictures that another thread lets go of: a lock guards the kept block.
struct Kept {
  std::mutex lock;
  void* block = nullptr;
  std::size_t length = 0;
};

Kept& TheKept() {
  static Kept kept;
  return kept;
}

void* MapOnHugePage(std::size_t length) {
  // A huge page more than needed, then cut to start on a boundary.
  void* mapped = mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  // With a 2 MiB huge page, a mapping at 3 MiB gives a block at 4 MiB, so 1 MiB is cut from the
  // front and 1 MiB from the tail.
  const std::uintptr_t block = RoundUp(start, kHugePageBytes), end = block + length;
  if (block > start) munmap(mapped, block - start);
  munmap(reinterpret_cast<void*>(end), start + length + kHugePageBytes - end);  // never empty
  madvise(reinterpret_cast<void*>(block), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(block);
}

bool FromHeap(std::size_t bytes) { return !kHugePixelBlocks || bytes < kHugePageBytes; }

}  // namespace

void* AllocatePixels(std::size_t bytes) {
  if (FromHeap(bytes)) return ::operator new(bytes);
  const std::size_t length = MappedLength(bytes);
  {
    Kept& kept = TheKept();
    std::lock_guard<std::mutex> hold(kept.lock);
    if (kept.block && kept.length == length) return std::exchange(kept.block, nullptr);
  }
  return MapOnHugePage(length);
}

void FreePixels(void* block, std::size_t bytes) noexcept {
  if (FromHeap(bytes)) {
    ::operator delete(block);
    return;
  }
  std::size_t length = MappedLength(bytes);
  {
    Kept& kept = TheKept();
    std::lock_guard<std::mutex> hold(kept.lock);
    // The newest block is kept and the one it displaces is unmapped after the lock is released.
    std::swap(block, kept.block);
    std::swap(length, kept.length);
  }
  if (block) munmap(block, length);
}

}  // namespace win
