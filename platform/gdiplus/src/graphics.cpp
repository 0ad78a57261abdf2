/*
 * Draws shapes, images and text on one cairo context, created by Init for both constructors. A
 * shape method checks its arguments, calls BeginShape, lays down a path and ends in
 * StrokeCurrentPath or FillCurrentPath, which call EndShape; that pair brackets a cairo_save, so
 * no return may come between them. Smoothing, interpolation and the text hint live in m_settings,
 * outside cairo, so Save and Restore carry them alongside cairo's own state. Drawn strings go
 * through StringLayout, and MeasureString uses the same class whenever text may take several
 * lines.
 */
#include <gdiplus/graphics.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "string_layout.h"
#include <gdiplus/text_measurer.h>

namespace Gdiplus {
namespace {

bool AntiAliased(SmoothingMode m) { return m == SmoothingModeAntiAlias; }

cairo_filter_t FilterFor(InterpolationMode m) {
  switch (m) {
    case InterpolationModeNearestNeighbor:
      return CAIRO_FILTER_NEAREST;
    case InterpolationModeHighQuality:
    case InterpolationModeHighQualityBicubic:
    case InterpolationModeBicubic:
      return CAIRO_FILTER_BEST;
    default:
      return CAIRO_FILTER_GOOD;
  }
}

std::wstring_view TextOf(const wchar_t* text, INT length) {
  if (!text) return {};
  return std::wstring_view(text, length < 0 ? std::wcslen(text) : static_cast<std::size_t>(length));
}

}  // namespace

Graphics::Graphics(Image* image) {
  if (!image) {
    m_status = InvalidParameter;
    // An empty surface still gives a valid context, so later calls and the destructor need no null
    // checks. The context keeps its own reference, which is why the local one is dropped.
    cairo_surface_t* empty = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    Init(empty);
    cairo_surface_destroy(empty);
    return;
  }
  Init(image->Surface());
}

Graphics::Graphics(void* pixels, int width, int height, int stride) {
  // The surface borrows the caller's pixels without copying them, so they must outlive this
  // object.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels),
                                                                 CAIRO_FORMAT_ARGB32, width, height, stride);
  Init(surface);
  cairo_surface_destroy(surface);
}

void Graphics::Init(cairo_surface_t* surface) {
  m_cr = cairo_create(surface);
  // These are the resting values of the context. Shapes change them inside BeginShape and
  // EndShape, and a path clip puts them back by hand.
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_EVEN_ODD);
}

Graphics::~Graphics() {
  // Finishes pending drawing, so that code reading the pixels directly afterwards sees it.
  cairo_surface_flush(cairo_get_target(m_cr));
  cairo_destroy(m_cr);
}

Status Graphics::Record(Status status) const {
  m_status = status;
  return status;
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  // High quality means anti-aliased, high speed means aliased, as the mode reads back.
  m_settings.smoothing =
      (mode == SmoothingModeAntiAlias || mode == SmoothingModeHighQuality) ? SmoothingModeAntiAlias : SmoothingModeNone;
  return Record(Ok);
}

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  m_settings.interpolation = mode;
  return Record(Ok);
}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint) {
  m_settings.textHint = hint;
  return Record(Ok);
}

// Each call pushes exactly one cairo state and one entry in m_saved. Restore relies on the two
// stacks having the same depth.
GraphicsState Graphics::Save() {
  cairo_save(m_cr);
  m_saved.push_back({m_nextState, m_settings});
  return m_nextState++;
}

Status Graphics::Restore(GraphicsState state) {
  auto it = std::find_if(m_saved.begin(), m_saved.end(), [state](const Saved& s) { return s.id == state; });
  // An unknown state, or one already restored, changes nothing and still reports Ok.
  if (it == m_saved.end()) return Record(Ok);
  m_settings = it->settings;
  // Restoring an outer state also drops those saved after it. With ids 1, 2 and 3 on the stack,
  // Restore(2) pops cairo twice and leaves just 1. The settings are copied beforehand because the
  // erase below invalidates the iterator.
  for (auto n = m_saved.end() - it; n > 0; --n) cairo_restore(m_cr);
  m_saved.erase(it, m_saved.end());
  return Record(Ok);
}

Status Graphics::SetClip(const Rect& rect, CombineMode mode) {
  return SetClip(RectF(static_cast<REAL>(rect.X), static_cast<REAL>(rect.Y), static_cast<REAL>(rect.Width),
                       static_cast<REAL>(rect.Height)),
                 mode);
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode) {
  // cairo_clip can only shrink the current clip, so replacing has to open it up first.
  if (mode == CombineModeReplace) cairo_reset_clip(m_cr);
  cairo_save(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
  cairo_new_path(m_cr);
  // A negative size becomes zero, which makes an empty clip that hides all later drawing; cairo
  // would otherwise accept a negative width and clip to the mirrored rectangle.
  cairo_rectangle(m_cr, rect.X, rect.Y, std::max(rect.Width, 0.0f), std::max(rect.Height, 0.0f));
  // The current path is not part of cairo's saved state, so it survives this restore. The clip is
  // part of it, so clipping before the restore would be undone.
  cairo_restore(m_cr);
  cairo_clip(m_cr);
  return Record(Ok);
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode) {
  if (!path) return Record(InvalidParameter);
  if (mode == CombineModeReplace) cairo_reset_clip(m_cr);
  // The old values are kept by hand because a cairo_save and cairo_restore around the whole step
  // would also throw away the new clip.
  cairo_antialias_t aa = cairo_get_antialias(m_cr);
  cairo_fill_rule_t rule = cairo_get_fill_rule(m_cr);
  cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(m_cr,
                      path->GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  // Replay starts a new path, so nothing left over from earlier drawing gets into the clip.
  path->Replay(m_cr);
  cairo_clip(m_cr);
  cairo_set_antialias(m_cr, aa);
  cairo_set_fill_rule(m_cr, rule);
  return Record(Ok);
}

Status Graphics::ResetClip() {
  cairo_reset_clip(m_cr);
  return Record(Ok);
}

Status Graphics::GetClipBounds(RectF* bounds) const {
  double x1, y1, x2, y2;
  cairo_clip_extents(m_cr, &x1, &y1, &x2, &y2);
  *bounds = RectF(static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2 - x1), static_cast<REAL>(y2 - y1));
  return Record(Ok);
}

// Rounds outwards so the integer rectangle covers the whole clip: a span from 0.4 to 9.2 becomes
// left 0 and width 10.
Status Graphics::GetClipBounds(Rect* bounds) const {
  RectF f;
  GetClipBounds(&f);
  int left = static_cast<int>(std::floor(f.X)), top = static_cast<int>(std::floor(f.Y));
  *bounds = Rect(left, top, static_cast<int>(std::ceil(f.GetRight())) - left,
                 static_cast<int>(std::ceil(f.GetBottom())) - top);
  return Ok;
}

Status Graphics::Clear(const Color& color) {
  cairo_save(m_cr);
  // The source operator replaces pixels instead of blending, so clearing to a transparent colour
  // really empties them. The current clip still limits the area.
  cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
  SetSourceColor(m_cr, color);
  cairo_paint(m_cr);
  cairo_restore(m_cr);
  return Record(Ok);
}

// Shapes put pixel centres on integer coordinates: a one-pixel line at y = 5 covers row 5.
void Graphics::BeginShape() const {
  // Saves the transform, antialiasing, source, line and fill settings, so whatever the shape
  // changes is gone after EndShape.
  cairo_save(m_cr);
  cairo_translate(m_cr, 0.5, 0.5);
  cairo_set_antialias(m_cr, AntiAliased(m_settings.smoothing) ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_new_path(m_cr);
}

void Graphics::EndShape() const { cairo_restore(m_cr); }

// Expects BeginShape and a finished path on the context, and a pen that the caller has checked for
// null. The stroke consumes the path, then the saved state comes back.
Status Graphics::StrokeCurrentPath(const Pen* pen) const {
  SetSourceColor(m_cr, pen->GetColor());
  cairo_set_line_width(m_cr, pen->GetWidth());
  cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
  cairo_stroke(m_cr);
  EndShape();
  return Record(Ok);
}

// Counterpart of StrokeCurrentPath for fills. The fill rule is set inside the saved state, so the
// even-odd default returns with EndShape.
Status Graphics::FillCurrentPath(const Brush* brush, FillMode mode) const {
  brush->Apply(m_cr);
  cairo_set_fill_rule(m_cr, mode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(m_cr);
  EndShape();
  return Record(Ok);
}

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
  return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2), static_cast<REAL>(y2));
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  // The check must come before BeginShape; returning after it would leave a saved cairo state that
  // nobody pops.
  if (!pen) return Record(InvalidParameter);
  BeginShape();
  cairo_move_to(m_cr, x1, y1);
  cairo_line_to(m_cr, x2, y2);
  return StrokeCurrentPath(pen);
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& r) {
  if (!pen) return Record(InvalidParameter);
  BeginShape();
  // The outline sits on the pixel centres of both edges, so (0, 0, 10, 10) with a one-pixel pen
  // touches columns 0 to 10, eleven in all.
  cairo_rectangle(m_cr, r.X, r.Y, r.Width, r.Height);
  return StrokeCurrentPath(pen);
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
  return DrawRectangle(pen, RectF(x, y, width, height));
}

// An aliased fill covers the pixels whose centres lie inside: (0, 0, 10, 10) gives pixels 0 to 9.
Status Graphics::FillRectangle(const Brush* brush, const RectF& r) {
  if (!brush) return Record(InvalidParameter);
  // An empty rectangle is a successful no-op. cairo would draw a negative size as a mirrored
  // rectangle.
  if (r.Width <= 0 || r.Height <= 0) return Record(Ok);
  BeginShape();
  // Takes back the half-pixel shift from BeginShape, so edges fall between pixels. Anti-aliased
  // fills keep the shift: (0, 0, 10, 10) then spans 0.5 to 10.5 and half covers columns 0 and 10.
  if (!AntiAliased(m_settings.smoothing)) cairo_translate(m_cr, -0.5, -0.5);
  cairo_rectangle(m_cr, r.X, r.Y, r.Width, r.Height);
  return FillCurrentPath(brush, FillModeAlternate);
}

Status Graphics::FillRectangle(const Brush* brush, const Rect& r) {
  return FillRectangle(brush, RectF(static_cast<REAL>(r.X), static_cast<REAL>(r.Y), static_cast<REAL>(r.Width),
                                    static_cast<REAL>(r.Height)));
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height) {
  return FillRectangle(brush, Rect(x, y, width, height));
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
  if (!brush || !path) return Record(InvalidParameter);
  BeginShape();
  // As in FillRectangle, aliased fills drop the half-pixel shift, while DrawPath keeps it for
  // outlines.
  if (!AntiAliased(m_settings.smoothing)) cairo_translate(m_cr, -0.5, -0.5);
  path->Replay(m_cr);
  return FillCurrentPath(brush, path->GetFillMode());
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
  if (!pen || !path) return Record(InvalidParameter);
  BeginShape();
  path->Replay(m_cr);
  return StrokeCurrentPath(pen);
}

Status Graphics::DrawImage(Image* image, INT x, INT y) {
  if (!image) return Record(InvalidParameter);
  // Drawn at the image's own pixel size, so the final overload sees equal source and destination
  // sizes and does no filtering.
  return DrawImage(image, Rect(x, y, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight())));
}

Status Graphics::DrawImage(Image* image, const Rect& dest) {
  if (!image) return Record(InvalidParameter);
  return DrawImage(image, dest, 0, 0, static_cast<INT>(image->GetWidth()), static_cast<INT>(image->GetHeight()),
                   UnitPixel);
}

Status Graphics::DrawImage(Image* image, const RectF& dest) {
  if (!image) return Record(InvalidParameter);
  return DrawImage(image, dest, 0, 0, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight()),
                   UnitPixel);
}

Status Graphics::DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight, Unit unit,
                           const ImageAttributes* attributes) {
  return DrawImage(image,
                   RectF(static_cast<REAL>(dest.X), static_cast<REAL>(dest.Y), static_cast<REAL>(dest.Width),
                         static_cast<REAL>(dest.Height)),
                   static_cast<REAL>(srcX), static_cast<REAL>(srcY), static_cast<REAL>(srcWidth),
                   static_cast<REAL>(srcHeight), unit, attributes);
}

// The source rectangle is cut out as its own surface and padded at its edges, so a
// stretched slice never pulls in its neighbours or fades at its borders.
Status Graphics::DrawImage(Image* image, const RectF& dest, REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight, Unit,
                           const ImageAttributes* attributes) {
  if (!image) return Record(InvalidParameter);
  // Also keeps the divisions for the pattern matrix away from zero.
  if (dest.Width <= 0 || dest.Height <= 0 || srcWidth <= 0 || srcHeight <= 0) return Record(Ok);
  double alpha = attributes ? std::clamp(static_cast<double>(attributes->GetAlphaScale()), 0.0, 1.0) : 1.0;
  if (alpha <= 0) return Record(Ok);
  // The slice shares the image's pixels instead of copying them.
  cairo_surface_t* slice = cairo_surface_create_for_rectangle(image->Surface(), srcX, srcY, srcWidth, srcHeight);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(slice);
  cairo_matrix_t m;
  // A pattern matrix maps destination to source, the reverse of a drawing transform, and the
  // translation added last applies first. For a source 20 wide drawn 40 wide at X 100, destination
  // x 120 maps to (120 - 100) * 0.5 = 10 in the slice.
  cairo_matrix_init_scale(&m, srcWidth / dest.Width, srcHeight / dest.Height);
  cairo_matrix_translate(&m, -dest.X, -dest.Y);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  bool scaled = srcWidth != dest.Width || srcHeight != dest.Height;
  // At equal sizes, nearest sampling copies pixels without blurring them.
  cairo_pattern_set_filter(pattern, scaled ? FilterFor(m_settings.interpolation) : CAIRO_FILTER_NEAREST);
  cairo_save(m_cr);
  cairo_new_path(m_cr);
  cairo_rectangle(m_cr, dest.X, dest.Y, dest.Width, dest.Height);
  // Painting fills the whole clip, and the padded pattern has no end, so without this clip the
  // edge pixels would smear across the surface.
  cairo_clip(m_cr);
  cairo_set_source(m_cr, pattern);
  if (alpha < 1.0)
    cairo_paint_with_alpha(m_cr, alpha);
  else
    cairo_paint(m_cr);
  cairo_restore(m_cr);
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(slice);
  return Record(Ok);
}

Status Graphics::DrawString(const wchar_t* text, INT length, const Font* font, const RectF& layout,
                            const StringFormat* format, const Brush* brush) {
  if (!text || !font || !brush) return Record(InvalidParameter);
  const StringFormat fallback;
  const StringFormat& f = format ? *format : fallback;
  detail::StringLayout placed(TextOf(text, length), font->Spec(), layout, f);
  cairo_save(m_cr);
  // A rectangle without a positive width and height, such as the one the PointF overload builds,
  // sets no limit and so must not clip the text away.
  if (!(f.GetFormatFlags() & StringFormatFlagsNoClip) && layout.Width > 0 && layout.Height > 0) {
    cairo_new_path(m_cr);
    cairo_rectangle(m_cr, layout.X, layout.Y, layout.Width, layout.Height);
    cairo_clip(m_cr);
  }
  brush->Apply(m_cr);
  placed.Draw(m_cr);
  cairo_restore(m_cr);
  return Record(Ok);
}

Status Graphics::DrawString(const wchar_t* text, INT length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
  return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

// One line with no width limit is measured by the active measurer; wrapped text by Pango.
Status Graphics::MeasureString(const wchar_t* text, INT length, const Font* font, const RectF& layout,
                               const StringFormat* format, RectF* bounding, INT* codepointsFitted,
                               INT* linesFilled) const {
  if (!text || !font || !bounding) return Record(InvalidParameter);
  const StringFormat fallback;
  const StringFormat& f = format ? *format : fallback;
  std::wstring_view all = TextOf(text, length);
  // A line break forces the layout route even when wrapping is off, as a single measured line
  // could not hold it.
  const bool oneLine = (layout.Width <= 0 || (f.GetFormatFlags() & StringFormatFlagsNoWrap)) &&
                       all.find(L'\n') == std::wstring_view::npos;
  if (oneLine) {
    TextExtent e = ActiveTextMeasurer().Measure(font->Spec(), detail::MeasuredPart(all, f));
    auto factor = [](StringAlignment a) {
      return a == StringAlignmentCenter ? 0.5f : a == StringAlignmentFar ? 1.f : 0.f;
    };
    // Places the box as the alignment would: X 10, width 100 and text 40 wide give 10 + 60 * 0.5 =
    // 40 when centred. Without a width there is nothing to align in, and the text starts at X.
    REAL x = layout.X + (layout.Width > 0 ? (layout.Width - e.width) * factor(f.GetAlignment()) : 0);
    REAL y = layout.Y + (layout.Height > 0 ? (layout.Height - e.height) * factor(f.GetLineAlignment()) : 0);
    *bounding = RectF(x, y, e.width, e.height);
    if (linesFilled) *linesFilled = 1;
  } else {
    // Built from the same inputs as in DrawString, so these bounds match where the text is drawn.
    detail::StringLayout placed(all, font->Spec(), layout, f);
    *bounding = placed.Bounds();
    if (linesFilled) *linesFilled = placed.Lines();
  }
  if (codepointsFitted) *codepointsFitted = static_cast<INT>(all.size());
  return Record(Ok);
}

Status Graphics::MeasureString(const wchar_t* text, INT length, const Font* font, const PointF& origin,
                               const StringFormat* format, RectF* bounding) const {
  return MeasureString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, bounding);
}

}  // namespace Gdiplus
