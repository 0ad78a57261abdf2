/*
 * Declares the object through which shapes, images and text reach a Cairo context. Callers set
 * modes and clip first, then draw with brushes, pens, fonts and images that are passed in for each
 * call. Results come back as a Status, and a last status is kept for those who ask later. Save
 * answers an identifier that Restore takes back, with the drawing settings held beside it.
 */
#pragma once
// A drawing context over an image or over a pixel buffer owned elsewhere.
// Coordinates follow the default pixel-offset convention of the toolkit's drawing code:
// pixel centres lie on integer coordinates for lines and shapes; images, text and clips
// use pixel edges.
#include <vector>

#include <gdiplus/brush.h>
#include <gdiplus/font.h>
#include <gdiplus/image.h>
#include <gdiplus/image_attributes.h>
#include <gdiplus/path.h>
#include <gdiplus/string_format.h>

typedef struct _cairo cairo_t;

namespace Gdiplus {

class Graphics : public GdiplusBase {
 public:
  explicit Graphics(Image* image);
  // 32-bit premultiplied BGRA rows, top-down, as a DIB section holds them.
  Graphics(void* pixels, int width, int height, int stride);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;
  // The caller owns the result and deletes it. It can be null, because the class's operator new
  // answers null instead of throwing when memory runs out.
  static Graphics* FromImage(Image* image) { return new Graphics(image); }

  // Reading the status does not reset it.
  Status GetLastStatus() const { return m_status; }

  Status SetSmoothingMode(SmoothingMode mode);
  SmoothingMode GetSmoothingMode() const { return m_settings.smoothing; }
  Status SetInterpolationMode(InterpolationMode mode);
  InterpolationMode GetInterpolationMode() const { return m_settings.interpolation; }
  Status SetTextRenderingHint(TextRenderingHint hint);
  TextRenderingHint GetTextRenderingHint() const { return m_settings.textHint; }

  GraphicsState Save();
  Status Restore(GraphicsState state);

  // The default mode replaces the current clip; a caller that wants to narrow it must pass
  // CombineModeIntersect.
  Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace);
  Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
  Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
  Status ResetClip();
  Status GetClipBounds(Rect* bounds) const;
  Status GetClipBounds(RectF* bounds) const;

  Status Clear(const Color& color);

  // A call that mixes int and float coordinates is ambiguous between the two overloads and does
  // not compile.
  Status DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2);
  Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
  Status DrawRectangle(const Pen* pen, const RectF& rect);
  Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height);
  Status FillRectangle(const Brush* brush, const RectF& rect);
  Status FillRectangle(const Brush* brush, const Rect& rect);
  // The only overload with four plain numbers, so float arguments lose their fraction: 2.7f
  // becomes 2. Pass a RectF to keep it.
  Status FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height);
  Status FillPath(const Brush* brush, const GraphicsPath* path);
  Status DrawPath(const Pen* pen, const GraphicsPath* path);

  Status DrawImage(Image* image, INT x, INT y);
  Status DrawImage(Image* image, const Rect& dest);
  Status DrawImage(Image* image, const RectF& dest);
  Status DrawImage(Image* image, const RectF& dest, REAL srcX, REAL srcY, REAL srcWidth, REAL srcHeight, Unit unit,
                   const ImageAttributes* attributes = nullptr);
  Status DrawImage(Image* image, const Rect& dest, INT srcX, INT srcY, INT srcWidth, INT srcHeight, Unit unit,
                   const ImageAttributes* attributes = nullptr);

  // length -1: up to the terminating zero.
  Status DrawString(const wchar_t* text, INT length, const Font* font, const RectF& layout, const StringFormat* format,
                    const Brush* brush);
  Status DrawString(const wchar_t* text, INT length, const Font* font, const PointF& origin, const StringFormat* format,
                    const Brush* brush);
  // The last two outputs are optional and may be left null; the overload with an origin does not
  // offer them.
  Status MeasureString(const wchar_t* text, INT length, const Font* font, const RectF& layout,
                       const StringFormat* format, RectF* bounding, INT* codepointsFitted = nullptr,
                       INT* linesFilled = nullptr) const;
  Status MeasureString(const wchar_t* text, INT length, const Font* font, const PointF& origin,
                       const StringFormat* format, RectF* bounding) const;

  // The Cairo context, for the GDI text layer that shares this surface.
  cairo_t* Context() const { return m_cr; }

 private:
  struct Settings {
    SmoothingMode smoothing = SmoothingModeNone;
    InterpolationMode interpolation = InterpolationModeBilinear;
    TextRenderingHint textHint = TextRenderingHintSystemDefault;
  };
  // A full copy of the settings, so later mode changes leave a saved entry as it was.
  struct Saved {
    GraphicsState id;
    Settings settings;
  };
  void Init(cairo_surface_t* surface);
  Status Record(Status status) const;
  void BeginShape() const;
  void EndShape() const;
  Status StrokeCurrentPath(const Pen* pen) const;
  // The mode is a parameter because a GraphicsPath carries its own, while a plain rectangle has
  // none.
  Status FillCurrentPath(const Brush* brush, FillMode mode) const;

  // A const method can still change the context behind this pointer, since const covers the
  // pointer alone.
  cairo_t* m_cr = nullptr;
  Settings m_settings;
  std::vector<Saved> m_saved;
  GraphicsState m_nextState = 1;
  // Mutable so that const methods such as MeasureString can record their result too.
  mutable Status m_status = Ok;
};

}  // namespace Gdiplus
