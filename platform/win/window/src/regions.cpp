// Region objects and DC clipping.
#include "gdi_objects.h"

using namespace win::detail;

namespace {

HRGN AddRegion(Region r) { return reinterpret_cast<HRGN>(AddGdiObject(std::make_shared<RegionObject>(std::move(r)))); }

// A DC without a clip reports a simple region, unlike one whose clip is empty, which reports
// NULLREGION.
int ClipKind(const DcObject& d) { return d.state.hasClip ? d.state.clip.Kind() : SIMPLEREGION; }

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  return AddRegion(Region(RECT{left, top, right, bottom}));
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight) {
  return AddRegion(Region::RoundRect(RECT{left, top, right, bottom}, ellipseWidth, ellipseHeight));
}

// The destination must be an existing region, whose contents are replaced. A bad handle or an
// unknown mode returns ERROR_REGION and leaves it as it was.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  auto d = FindGdi<RegionObject>(dst);
  auto ra = FindGdi<RegionObject>(a);
  if (!d || !ra) return ERROR_REGION;
  // Copying uses only the first source, so b is not looked up and may be null.
  if (mode == RGN_COPY) {
    d->region = ra->region;
    return d->region.Kind();
  }
  auto rb = FindGdi<RegionObject>(b);
  if (!rb) return ERROR_REGION;
  // Each operation builds its result before the assignment, so dst may be the same region as a or
  // b.
  switch (mode) {
    case RGN_AND:
      d->region = ra->region.Intersect(rb->region);
      break;
    case RGN_OR:
      d->region = ra->region.Unite(rb->region);
      break;
    case RGN_XOR:
      d->region = ra->region.Xor(rb->region);
      break;
    case RGN_DIFF:
      d->region = ra->region.Subtract(rb->region);
      break;
    default:
      return ERROR_REGION;
  }
  return d->region.Kind();
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  auto r = FindGdi<RegionObject>(rgn);
  return r && r->region.Contains(x, y) ? TRUE : FALSE;
}

int GetRgnBox(HRGN rgn, LPRECT box) {
  auto r = FindGdi<RegionObject>(rgn);
  if (!r || !box) return ERROR_REGION;
  *box = r->region.Bounds();
  return r->region.Kind();
}

int SelectClipRgn(HDC dc, HRGN rgn) {
  auto d = FindDc(dc);
  if (!d) return ERROR_REGION;
  // A null region removes clipping altogether; hasClip is what sets this apart from a clip that is
  // empty and lets nothing through.
  if (!rgn) {
    d->state.hasClip = false;
    d->state.clip = Region();
    return SIMPLEREGION;
  }
  auto r = FindGdi<RegionObject>(rgn);
  if (!r) return ERROR_REGION;
  d->state.hasClip = true;
  // The DC gets its own copy, so later changes to the region object do not move the clip.
  d->state.clip = r->region;
  return ClipKind(*d);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto d = FindDc(dc);
  if (!d) return ERROR_REGION;
  const Region cut(RECT{left, top, right, bottom});
  // With no clip yet, the rectangle itself becomes the clip, even where it reaches beyond the
  // target.
  d->state.clip = d->state.hasClip ? d->state.clip.Intersect(cut) : cut;
  d->state.hasClip = true;
  return ClipKind(*d);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  auto d = FindDc(dc);
  if (!d) return ERROR_REGION;
  // Subtraction needs an area to start from, so an unclipped DC first gets its whole target as
  // clip, or an empty one if it has no target.
  if (!d->state.hasClip) {
    auto target = DcTarget(*d);
    d->state.clip = Region(RECT{0, 0, target ? target->width : 0, target ? target->height : 0});
    d->state.hasClip = true;
  }
  d->state.clip = d->state.clip.Subtract(Region(RECT{left, top, right, bottom}));
  return ClipKind(*d);
}

int GetClipBox(HDC dc, LPRECT box) {
  auto d = FindDc(dc);
  if (!d || !box) return ERROR_REGION;
  // Measures the drawable area rather than the stored clip, so it also answers for a DC without
  // one.
  const Region area = DcDrawableArea(*d);
  *box = area.Bounds();
  return area.Kind();
}
