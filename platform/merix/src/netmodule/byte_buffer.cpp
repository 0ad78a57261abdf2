/*
 * Grows and frees a byte buffer that lives on the heap while small and in its own mapping once
 * large. Both resize and append go through Reserve, which changes the members only after the new
 * memory is there, so a failed growth leaves the buffer as it was. The capacity alone tells which
 * kind of memory is held.
 */
#include "byte_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace merix_internal {
namespace {

// ThreadSanitizer does not follow mremap: the range a mapping moved to would keep the accesses
// of whatever lay there before, and another thread's old writes would show as races. Under it a
// mapping grows by copying.
#if defined(__SANITIZE_THREAD__)
constexpr bool kGrowsInTheKernel = false;
#elif defined(__has_feature)
constexpr bool kGrowsInTheKernel = !__has_feature(thread_sanitizer);
#else
constexpr bool kGrowsInTheKernel = true;
#endif

bool Mapped(size_t capacity) { return capacity >= ByteBuffer::kMappedFrom; }

// With pages of 4096 bytes, 262145 becomes 65 pages, 266240 bytes.
size_t WholePages(size_t bytes) {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

void Free(BYTE* data, size_t capacity) {
  if (!data) return;
  if (Mapped(capacity)) {
    munmap(data, capacity);
  } else {
    std::free(data);
  }
}

}  // namespace

void ByteBuffer::resize(size_t size) {
  if (size > m_capacity) Reserve(size);
  m_size = size;
}

void ByteBuffer::append(const BYTE* bytes, size_t count) {
  if (count == 0) return;
  // With 100 of 128 bytes used, adding 40 needs 140 and reserves 256. The source must lie outside
  // this buffer, since growing may move it.
  if (m_size + count > m_capacity) Reserve(std::max(m_size + count, m_capacity * 2));
  std::memcpy(m_data + m_size, bytes, count);
  m_size += count;
}

void ByteBuffer::Release() {
  Free(m_data, m_capacity);
  m_data = nullptr;
  m_size = m_capacity = 0;
}

void ByteBuffer::Reserve(size_t capacity) {
  // Callers only ever grow, so a target below kMappedFrom means the old block, if any, is from the
  // heap too and realloc may take it.
  if (!Mapped(capacity)) {
    void* grown = std::realloc(m_data, capacity);
    if (!grown) throw std::bad_alloc();
    m_data = static_cast<BYTE*>(grown);
    m_capacity = capacity;
    return;
  }
  capacity = WholePages(capacity);
  const bool remap = kGrowsInTheKernel && Mapped(m_capacity);
  void* grown = remap ? mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE)
                      : mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (grown == MAP_FAILED) throw std::bad_alloc();
  if (!remap) {
    if (m_size > 0) std::memcpy(grown, m_data, m_size);
    Free(m_data, m_capacity);
  }
  m_data = static_cast<BYTE*>(grown);
  m_capacity = capacity;
}

}  // namespace merix_internal
