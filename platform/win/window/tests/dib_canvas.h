// A memory DC over a fresh top-down 32-bit DIB filled with one pre-multiplied colour, for tests
// and benchmarks of the window layer.
#pragma once

#include <win/user.h>

#include <cstdint>

namespace wintest {

struct DibCanvas {
  DibCanvas(int w, int h, uint32_t argb) {
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* raw = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0);
    bits = static_cast<uint32_t*>(raw);
    for (int i = 0; i < w * h; ++i) bits[i] = argb;
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~DibCanvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  HBITMAP bitmap;
  uint32_t* bits;
  HDC dc;
  HGDIOBJ old;
};

}  // namespace wintest
