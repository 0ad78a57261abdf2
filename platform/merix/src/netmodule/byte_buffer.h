// The bytes a connection keeps: a package still arriving, replies waiting for their reader. Small
// buffers come from the heap; from kMappedFrom on a buffer is a mapping of its own, which goes back
// to the system the moment it is freed. So the megabytes that a crowd's packages and replies hold
// during an attack leave no holes in the heap that would keep the process large after it.
#pragma once

#include <cstddef>
#include <utility>

#include <win/types.h>

namespace merix_internal {

class ByteBuffer {
 public:
  // The replies of one read and the packages of a seat or the console stay below it: mapping and
  // unmapping costs page faults and the other cores' flushes at every use.
  static constexpr size_t kMappedFrom = 256 * 1024;

  ByteBuffer() = default;
  ~ByteBuffer() { Release(); }
  ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    ByteBuffer(std::move(other)).swap(*this);
    return *this;
  }
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  BYTE* data() { return m_data; }
  const BYTE* data() const { return m_data; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  // The memory held, whatever the size.
  size_t capacity() const { return m_capacity; }

  // Keeps the bytes up to the new size; the room grows to the size asked, no further (a mapping
  // to whole pages). Throws std::bad_alloc.
  void resize(size_t size);
  // Adds the bytes at the end; the room grows by doubling.
  void append(const BYTE* bytes, size_t count);
  // The size drops to 0; the memory stays.
  void clear() { m_size = 0; }
  // The size drops to 0 and the memory goes.
  void Release();
  void swap(ByteBuffer& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
  }

 private:
  void Reserve(size_t capacity);

  BYTE* m_data = nullptr;
  size_t m_size = 0;
  size_t m_capacity = 0;  // a mapping's length from kMappedFrom on, else the heap block's
};

}  // namespace merix_internal
