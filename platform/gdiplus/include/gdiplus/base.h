#pragma once
// Start-up, shut-down and the allocator behind every drawing object.
#include <cstddef>
#include <cstdint>

#include <gdiplus/types.h>

namespace Gdiplus {

void* GdipAlloc(std::size_t size);
void GdipFree(void* block);

// Drawing objects come from GdipAlloc; a failed allocation makes `new` answer null.
class GdiplusBase {
 public:
  static void* operator new(std::size_t size) noexcept { return GdipAlloc(size); }
  static void operator delete(void* block) noexcept { GdipFree(block); }
};

struct GdiplusStartupInput {
  std::uint32_t GdiplusVersion = 1;
};
struct GdiplusStartupOutput {};

// Begins loading the font configuration of the program, beside the caller's own work; drawing
// also works without it.
Status GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(std::uintptr_t token);

}  // namespace Gdiplus
