/*
 * Hands out memory blocks by handle from a locked, process-wide table. Handles are counter values,
 * not addresses, so GlobalLock must turn one into a pointer; locks are not counted, and the
 * pointer holds until GlobalFree erases the block.
 */
#include <win/global_memory.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct Block {
  std::unique_ptr<char[]> bytes;
  size_t size;
};

struct Blocks {
  std::mutex lock;
  uintptr_t next = 0x4000;
  std::unordered_map<uintptr_t, Block> all;
};

Blocks& TheBlocks() {
  static Blocks* blocks = new Blocks;
  return *blocks;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  Blocks& b = TheBlocks();
  // A request for zero bytes still gets one byte of storage, while GlobalSize reports 0.
  Block block{std::make_unique<char[]>(bytes ? bytes : 1), bytes};
  if (flags & GMEM_ZEROINIT) std::fill_n(block.bytes.get(), bytes, 0);
  std::lock_guard<std::mutex> hold(b.lock);
  const uintptr_t h = b.next += 8;
  b.all.emplace(h, std::move(block));
  return reinterpret_cast<HGLOBAL>(h);
}

LPVOID GlobalLock(HGLOBAL mem) {
  Blocks& b = TheBlocks();
  std::lock_guard<std::mutex> hold(b.lock);
  auto it = b.all.find(reinterpret_cast<uintptr_t>(mem));
  return it == b.all.end() ? nullptr : it->second.bytes.get();
}

BOOL GlobalUnlock(HGLOBAL) { return FALSE; }  // FALSE: no lock count is held any more

size_t GlobalSize(HGLOBAL mem) {
  Blocks& b = TheBlocks();
  std::lock_guard<std::mutex> hold(b.lock);
  auto it = b.all.find(reinterpret_cast<uintptr_t>(mem));
  return it == b.all.end() ? 0 : it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  Blocks& b = TheBlocks();
  std::lock_guard<std::mutex> hold(b.lock);
  // Null means success. An unknown handle, such as one already freed, comes back unchanged to
  // signal failure.
  return b.all.erase(reinterpret_cast<uintptr_t>(mem)) ? nullptr : mem;
}
