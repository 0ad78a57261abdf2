// The process-wide tables behind GDI handles. Handles are small numbers, never reused, so a
// stale handle is refused instead of reaching freed memory.
#pragma once

#include "region.h"

#include <win/gdi.h>
#include <win/pixel_allocator.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace win::detail {

enum class GdiKind { Bitmap, Font, Brush, Pen, Region };

struct GdiObject {
  explicit GdiObject(GdiKind k) : kind(k) {}
  virtual ~GdiObject() = default;
  const GdiKind kind;
  bool stock = false;
  std::atomic<int> selections{0};  // DCs that have it selected; such an object cannot be deleted
};

struct BitmapObject : GdiObject {
  BitmapObject(int width, int height, bool bottomUp);
  // Pixel (x, y) as a 32-bit value 0xAARRGGBB.
  uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(top + stride * y); }
  int width;
  int height;
  ptrdiff_t stride;
  uint8_t* top;
  std::vector<uint8_t, win::PixelAllocator<uint8_t>> storage;
};

struct FontObject : GdiObject {
  explicit FontObject(const LOGFONTW& f) : GdiObject(GdiKind::Font), lf(f) {}
  LOGFONTW lf;
};

struct BrushObject : GdiObject {
  BrushObject(COLORREF c, bool none) : GdiObject(GdiKind::Brush), color(c), null(none) {}
  COLORREF color;
  bool null;
};

struct PenObject : GdiObject {
  PenObject(COLORREF c, bool none) : GdiObject(GdiKind::Pen), color(c), null(none) {}
  COLORREF color;
  bool null;
};

struct RegionObject : GdiObject {
  explicit RegionObject(Region r) : GdiObject(GdiKind::Region), region(std::move(r)) {}
  Region region;
};

HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> obj);
std::shared_ptr<GdiObject> FindGdiObject(HGDIOBJ handle);
template <class T>
std::shared_ptr<T> FindGdi(HGDIOBJ handle) {
  return std::dynamic_pointer_cast<T>(FindGdiObject(handle));
}
template <class T, class H>
std::shared_ptr<T> FindGdi(H handle) {
  return FindGdi<T>(reinterpret_cast<HGDIOBJ>(handle));
}
bool RemoveGdiObject(HGDIOBJ handle);

// Selected objects of a DC, by kind (regions are not selected, they are copied into the clip).
struct DcState {
  std::array<HGDIOBJ, 4> selected{};  // Bitmap, Font, Brush, Pen
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  bool hasClip = false;
  Region clip;
};

struct DcObject {
  HWND window = nullptr;                  // set for window DCs
  std::shared_ptr<BitmapObject> surface;  // a window DC draws into its window's surface
  RECT presentArea{};                     // what releasing a window DC presents of the surface
  DcState state;
  std::vector<DcState> saved;
};

HDC AddDc(std::shared_ptr<DcObject> dc);
std::shared_ptr<DcObject> FindDc(HDC dc);
void RemoveDc(HDC dc);
// The bitmap a DC draws into: its window's surface or its selected bitmap.
std::shared_ptr<BitmapObject> DcTarget(const DcObject& dc);
// Where the DC may draw: its clip within the target's bounds.
Region DcDrawableArea(const DcObject& dc);

// The 1 x 1 bitmap a new memory DC starts with.
HGDIOBJ DefaultBitmap();

}  // namespace win::detail
