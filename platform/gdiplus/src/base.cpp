/*
 * Backs drawing objects with malloc and free; start-up sets the font configuration loading and
 * returns without waiting for it.
 */
#include <gdiplus/base.h>

#include <cstdlib>

#include "font_config.h"

namespace Gdiplus {

void* GdipAlloc(std::size_t size) { return std::malloc(size); }

void GdipFree(void* block) { std::free(block); }

Status GdiplusStartup(std::uintptr_t* token, const GdiplusStartupInput*, GdiplusStartupOutput*) {
  if (token) *token = 1;
  detail::PrepareFontConfig();
  return Ok;
}

void GdiplusShutdown(std::uintptr_t) {}

}  // namespace Gdiplus
