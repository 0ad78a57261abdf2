/*
 * Maps handles to drawing objects and device contexts through two tables under one lock, and
 * builds the GDI calls that create, select, query and delete objects on them. A lookup returns a
 * shared_ptr, so what it finds outlives the lock and even the removal of its handle. Selection
 * counts tie the tables together: SelectObject moves a count from the old object to the new one,
 * RemoveDc gives back those of the DC's current state, and RemoveGdiObject refuses an object while
 * its count is above zero.
 */
#include "gdi_objects.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace win::detail {
namespace {

struct Tables {
  std::mutex lock;
  uintptr_t next = 0x2000;
  std::unordered_map<uintptr_t, std::shared_ptr<GdiObject>> objects;
  std::unordered_map<uintptr_t, std::shared_ptr<DcObject>> dcs;
};

Tables& TheTables() {
  static Tables* tables = new Tables;  // lives past static destructors: windows may go late
  return *tables;
}

// The caller holds t.lock. The counter moves before it is returned, so the first handle is 0x2004,
// then 0x2008; objects and DCs share it and never have equal handles.
uintptr_t NextHandle(Tables& t) { return t.next += 4; }

}  // namespace

BitmapObject::BitmapObject(int w, int h, bool bottomUp)
    : GdiObject(GdiKind::Bitmap), width(w), height(h), stride(static_cast<ptrdiff_t>(w) * 4) {
  storage.assign(static_cast<size_t>(w) * h * 4, 0);
  top = storage.data();
  // Bottom-up keeps the last row first in memory. With w = 2 and h = 3 the stride is 8: top
  // becomes storage + 16 and stride -8, so Row(2) lands on the start of storage.
  if (bottomUp && h > 0) {
    top = storage.data() + stride * (h - 1);
    stride = -stride;
  }
}

HGDIOBJ AddGdiObject(std::shared_ptr<GdiObject> obj) {
  Tables& t = TheTables();
  std::lock_guard<std::mutex> hold(t.lock);
  const uintptr_t h = NextHandle(t);
  t.objects.emplace(h, std::move(obj));
  return reinterpret_cast<HGDIOBJ>(h);
}

std::shared_ptr<GdiObject> FindGdiObject(HGDIOBJ handle) {
  Tables& t = TheTables();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == t.objects.end() ? nullptr : it->second;
}

// A stock object reports success but stays in the table. An unknown handle or an object still
// selected gives false. Erasing drops only the table's reference, so a caller that already found
// the object can go on using it.
bool RemoveGdiObject(HGDIOBJ handle) {
  Tables& t = TheTables();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
  if (it == t.objects.end()) return false;
  if (it->second->stock) return true;
  if (it->second->selections > 0) return false;
  t.objects.erase(it);
  return true;
}

HDC AddDc(std::shared_ptr<DcObject> dc) {
  Tables& t = TheTables();
  std::lock_guard<std::mutex> hold(t.lock);
  const uintptr_t h = NextHandle(t);
  t.dcs.emplace(h, std::move(dc));
  return reinterpret_cast<HDC>(h);
}

std::shared_ptr<DcObject> FindDc(HDC dc) {
  Tables& t = TheTables();
  std::lock_guard<std::mutex> hold(t.lock);
  auto it = t.dcs.find(reinterpret_cast<uintptr_t>(dc));
  return it == t.dcs.end() ? nullptr : it->second;
}

void RemoveDc(HDC dc) {
  Tables& t = TheTables();
  // Declared outside the locked block so that, if this is the last reference, the DC and its
  // surface are destroyed after the lock is released.
  std::shared_ptr<DcObject> gone;
  {
    std::lock_guard<std::mutex> hold(t.lock);
    auto it = t.dcs.find(reinterpret_cast<uintptr_t>(dc));
    if (it == t.dcs.end()) return;
    gone = it->second;
    t.dcs.erase(it);
    for (HGDIOBJ h : gone->state.selected) {
      // Searches the table directly because FindGdiObject would take the same non-recursive lock
      // again. Empty slots are null, which is never issued as a handle, so they find nothing.
      auto obj = t.objects.find(reinterpret_cast<uintptr_t>(h));
      if (obj != t.objects.end()) --obj->second->selections;
    }
  }
}

std::shared_ptr<BitmapObject> DcTarget(const DcObject& dc) {
  if (dc.surface) return dc.surface;
  // Slot 0 is the bitmap slot, as Bitmap is the first GdiKind.
  return FindGdi<BitmapObject>(dc.state.selected[0]);
}

Region DcDrawableArea(const DcObject& dc) {
  auto target = DcTarget(dc);
  if (!target) return Region();
  Region area(RECT{0, 0, target->width, target->height});
  return dc.state.hasClip ? area.Intersect(dc.state.clip) : area;
}

HGDIOBJ DefaultBitmap() {
  static HGDIOBJ bitmap = [] {
    auto bm = std::make_shared<BitmapObject>(1, 1, false);
    // Stock lets many DCs select this one bitmap at once and keeps DeleteObject from removing it.
    bm->stock = true;
    return AddGdiObject(bm);
  }();
  return bitmap;
}

}  // namespace win::detail

using namespace win::detail;

namespace {

LOGFONTW StockFont() {
  LOGFONTW lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = GB2312_CHARSET;
  const wchar_t face[] = L"SimSun";
  std::memcpy(lf.lfFaceName, face, sizeof face);
  return lf;
}

std::shared_ptr<GdiObject> MakeStock(int which) {
  switch (which) {
    case WHITE_BRUSH:
      return std::make_shared<BrushObject>(RGB(255, 255, 255), false);
    case BLACK_BRUSH:
      return std::make_shared<BrushObject>(RGB(0, 0, 0), false);
    case NULL_BRUSH:
      return std::make_shared<BrushObject>(0, true);
    case WHITE_PEN:
      return std::make_shared<PenObject>(RGB(255, 255, 255), false);
    case BLACK_PEN:
      return std::make_shared<PenObject>(RGB(0, 0, 0), false);
    case NULL_PEN:
      return std::make_shared<PenObject>(0, true);
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      return std::make_shared<FontObject>(StockFont());
    default:
      return nullptr;
  }
}

// The order of GdiKind must match DcState::selected. Region would give 4, one past the four slots,
// so SelectObject handles regions before it gets here.
size_t SlotOf(GdiKind kind) { return static_cast<size_t>(kind); }

}  // namespace

HGDIOBJ GetStockObject(int which) {
  static std::mutex lock;
  static std::unordered_map<int, HGDIOBJ> made;
  // Held while AddGdiObject takes the table lock, so code holding the table lock must not call
  // this function. Each supported index is made once and keeps its handle; an unsupported one
  // returns null and is not remembered.
  std::lock_guard<std::mutex> hold(lock);
  auto it = made.find(which);
  if (it != made.end()) return it->second;
  auto obj = MakeStock(which);
  if (!obj) return nullptr;
  obj->stock = true;
  return made[which] = AddGdiObject(obj);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
  if (bits) *bits = nullptr;
  if (!info) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0) return nullptr;
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // A positive biHeight means bottom-up: 3 gives three rows with the bottom one first in memory,
  // -3 gives three rows from the top down. The bits returned are the start of storage in both
  // cases and last as long as the bitmap.
  auto bm = std::make_shared<BitmapObject>(h.biWidth, height, h.biHeight > 0);
  if (bits) *bits = bm->storage.data();
  return reinterpret_cast<HBITMAP>(AddGdiObject(bm));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  return reinterpret_cast<HBITMAP>(AddGdiObject(std::make_shared<BitmapObject>(width, height, false)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  return reinterpret_cast<HBRUSH>(AddGdiObject(std::make_shared<BrushObject>(color & 0xFFFFFF, false)));
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  return reinterpret_cast<HFONT>(AddGdiObject(std::make_shared<FontObject>(*lf)));
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle) {
  auto d = FindDc(dc);
  auto obj = FindGdiObject(handle);
  if (!d || !obj) return nullptr;
  if (obj->kind == GdiKind::Region) {
    SelectClipRgn(dc, reinterpret_cast<HRGN>(handle));
    // This is a region complexity code, not a handle, so it cannot be selected back to restore the
    // old clip.
    return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(SIMPLEREGION));
  }
  // A bitmap can be selected into one DC at a time (the shared default one excepted).
  if (obj->kind == GdiKind::Bitmap && (d->surface || (obj->selections > 0 && !obj->stock))) return nullptr;
  HGDIOBJ& slot = d->state.selected[SlotOf(obj->kind)];
  HGDIOBJ previous = slot;
  if (previous == handle) return previous;
  // The slot of a new DC may be null, in which case there is no old count to lower and the caller
  // gets null back.
  if (auto old = FindGdiObject(previous)) --old->selections;
  ++obj->selections;
  slot = handle;
  return previous;
}

BOOL DeleteObject(HGDIOBJ handle) { return RemoveGdiObject(handle) ? TRUE : FALSE; }

int GetObjectW(HGDIOBJ handle, int size, LPVOID out) {
  auto obj = FindGdiObject(handle);
  if (!obj) return 0;
  if (auto bm = std::dynamic_pointer_cast<BitmapObject>(obj)) {
    if (!out) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    // Describes the memory layout: a positive row size and the start of storage, even for a
    // bottom-up bitmap, whose own stride is negative.
    BITMAP info{0, bm->width, bm->height, bm->width * 4, 1, 32, bm->storage.data()};
    std::memcpy(out, &info, sizeof info);
    return sizeof(BITMAP);
  }
  if (auto font = std::dynamic_pointer_cast<FontObject>(obj)) {
    if (!out) return sizeof(LOGFONTW);
    // A font is cut to the caller's size, where a bitmap is refused if the buffer is too small.
    const int n = size < static_cast<int>(sizeof(LOGFONTW)) ? size : static_cast<int>(sizeof(LOGFONTW));
    std::memcpy(out, &font->lf, n);
    return n;
  }
  return 0;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT kind) {
  auto d = FindDc(dc);
  if (!d) return nullptr;
  switch (kind) {
    case OBJ_BITMAP:
      return d->state.selected[SlotOf(GdiKind::Bitmap)];
    case OBJ_FONT:
      return d->state.selected[SlotOf(GdiKind::Font)];
    case OBJ_BRUSH:
      return d->state.selected[SlotOf(GdiKind::Brush)];
    case OBJ_PEN:
      return d->state.selected[SlotOf(GdiKind::Pen)];
    default:
      return nullptr;
  }
}
