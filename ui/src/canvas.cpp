/*
 * Draws shapes, images and text through GDI+ into an off-screen 32-bit bitmap. The same pixels are
 * selected into a memory DC, so GDI calls on m_dc and GDI+ calls on m_graphics land in one
 * picture. Drawing and clipping methods add the origin in m_originX and m_originY to their
 * coordinates, except ClipRectAbsolute. Save and Restore keep a stack that pairs this origin with
 * the GDI+ state, so both go back together. Text methods accept a null font and make a default one
 * for the call.
 */
#include <ui/canvas.h>

#include <memory>

#include <ui/fonts.h>

using namespace Gdiplus;

namespace {

// Four quarter arcs of a d x d square in the corners, closed; two lines when d is 0.
void AddRoundRect(GraphicsPath& path, REAL x, REAL y, REAL w, REAL h, REAL d) {
  // GDI+ joins consecutive segments of a figure, so the right edge comes from the join between the
  // two lines and the left edge from CloseFigure.
  if (d <= 0) {
    path.AddLine(x, y, x + w, y);
    path.AddLine(x + w, y + h, x, y + h);
  } else {
    // Angles run clockwise from the positive x axis, so 180 with a sweep of 90 goes from the left
    // side to the top; the straight edges are the joins between arcs.
    path.AddArc(x, y, d, d, 180, 90);
    path.AddArc(x + w - d, y, d, d, 270, 90);
    path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
    path.AddArc(x, y + h - d, d, d, 90, 90);
  }
  path.CloseFigure();
}

// A caller's font, or the default one made for the call.
class FontOrDefault {
 public:
  // A font made here lives in m_owned, so the pointer from get() is good only as long as this
  // object; a caller's font is never deleted.
  explicit FontOrDefault(const Font* font) : m_font(font) {
    if (!m_font) {
      m_owned.reset(CreateUIFont(14, false));
      m_font = m_owned.get();
    }
  }
  const Font* get() const { return m_font; }

 private:
  const Font* m_font;
  std::unique_ptr<Font> m_owned;
};

}  // namespace

UICanvas::UICanvas(int width, int height) : m_width(width), m_height(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  m_dc = CreateCompatibleDC(nullptr);
  m_dib = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // The DC's first bitmap is kept because the DIB must be deselected before it can be deleted.
  m_oldBitmap = SelectObject(m_dc, m_dib);
  // The Bitmap wraps the DIB's memory without copying it, which is what lets GDI and GDI+ share
  // pixels. Rows of 32-bit pixels need no padding, so the stride is exactly width * 4.
  m_bitmap = new Bitmap(width, height, width * 4, PixelFormat32bppPARGB, static_cast<std::uint8_t*>(bits));
  m_graphics = new Graphics(m_bitmap);
  m_graphics->SetTextRenderingHint(TextRenderingHintSystemDefault);
}

// Goes from user to owner: the Graphics draws on the Bitmap, and the Bitmap reads memory owned by
// the DIB, so the DIB is deleted after both and only once it is out of the DC.
UICanvas::~UICanvas() {
  Reset();
  delete m_graphics;
  delete m_bitmap;
  SelectObject(m_dc, m_oldBitmap);
  DeleteObject(m_dib);
  DeleteDC(m_dc);
}

void UICanvas::Save() { m_saved.push_back({m_originX, m_originY, m_graphics->Save()}); }

void UICanvas::Restore() {
  // A Restore without a matching Save does nothing.
  if (m_saved.empty()) return;
  const Saved top = m_saved.back();
  m_saved.pop_back();
  m_originX = top.originX;
  m_originY = top.originY;
  m_graphics->Restore(top.state);
}

// Drops all saved levels, the clip and the origin. A smoothing mode set while nothing was saved
// stays in force.
void UICanvas::Reset() {
  if (!m_saved.empty()) m_graphics->Restore(m_saved.front().state);  // restores every later state too
  m_saved.clear();
  m_graphics->ResetClip();
  m_originX = m_originY = 0;
}

// The mode also changes geometry: FillRect and FillRoundRect read it to choose their edges.
void UICanvas::SetAntiAlias(bool on) { m_graphics->SetSmoothingMode(on ? SmoothingModeAntiAlias : SmoothingModeNone); }

void UICanvas::ClipRect(int x, int y, int w, int h) { ClipRectAbsolute(x + m_originX, y + m_originY, w, h); }

// Takes bitmap coordinates, without the origin. Like the other clips it intersects, so the area
// can only shrink until Restore or Reset.
void UICanvas::ClipRectAbsolute(int x, int y, int w, int h) {
  m_graphics->SetClip(Rect(x, y, w, h), CombineModeIntersect);
}

void UICanvas::ClipPath(const GraphicsPath* path) {
  if (!path) return;
  // The shift is applied to a clone so that the caller's path keeps its own coordinates and can be
  // used again.
  std::unique_ptr<GraphicsPath> moved(path->Clone());
  Matrix shift;
  shift.Translate(static_cast<REAL>(m_originX), static_cast<REAL>(m_originY));
  moved->Transform(&shift);
  m_graphics->SetClip(moved.get(), CombineModeIntersect);
}

void UICanvas::ClipRoundRect(float diameter, int x, int y, int w, int h) {
  if (diameter <= 0) {
    // ClipRect adds the origin itself, so x and y go in unshifted here, while the path below needs
    // the origin added by hand.
    ClipRect(x, y, w, h);
    return;
  }
  GraphicsPath path;
  AddRoundRect(path, static_cast<REAL>(x + m_originX), static_cast<REAL>(y + m_originY), static_cast<REAL>(w),
               static_cast<REAL>(h), diameter);
  m_graphics->SetClip(&path, CombineModeIntersect);
}

void UICanvas::DrawImage(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, Image* image) {
  if (!image) return;
  // The source rectangle is in image pixels and is scaled when its size differs from the
  // destination's.
  m_graphics->DrawImage(image, Rect(dx + m_originX, dy + m_originY, dw, dh), sx, sy, sw, sh, UnitPixel);
}

void UICanvas::DrawImageAt(int x, int y, Image* image) {
  if (!image) return;
  // No target size is given, so GDI+ works it out from the image's pixel size and resolution.
  m_graphics->DrawImage(image, x + m_originX, y + m_originY);
}

void UICanvas::DrawImageStretched(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, Image* image) {
  if (!image) return;
  ImageAttributes attributes;
  // Mirrored tiling gives the scaling filter real pixels beyond the image's border; otherwise it
  // would blend with transparency and the stretched edges would fade.
  attributes.SetWrapMode(WrapModeTileFlipXY, Color(0xff000000));
  m_graphics->DrawImage(image, Rect(dx + m_originX, dy + m_originY, dw, dh), sx, sy, sw, sh, UnitPixel, &attributes);
}

void UICanvas::DrawImageAlpha(int opacity, int x, int y, int w, int h, Image* image) {
  if (!image) return;
  const Rect dest(x + m_originX, y + m_originY, w, h);
  const INT iw = static_cast<INT>(image->GetWidth()), ih = static_cast<INT>(image->GetHeight());
  // Full opacity needs no colour matrix, so the image is drawn directly.
  if (opacity >= 255) {
    m_graphics->DrawImage(image, dest, 0, 0, iw, ih, UnitPixel);
    return;
  }
  // Only the alpha factor differs from the identity matrix: opacity 128 multiplies each pixel's
  // alpha by about 0.5 and leaves its colour alone.
  ColorMatrix m = {
      {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, opacity / 255.0f, 0}, {0, 0, 0, 0, 1}}};
  ImageAttributes attributes;
  attributes.SetColorMatrix(&m, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap);
  m_graphics->DrawImage(image, dest, 0, 0, iw, ih, UnitPixel, &attributes);
}

void UICanvas::DrawImageCentered(Image* image, int x, int y, int w, int h) {
  if (!image) return;
  const int iw = static_cast<int>(image->GetWidth()), ih = static_cast<int>(image->GetHeight());
  // An image larger than the box gets a negative offset and overhangs both sides: 16 pixels in a
  // box of 10 start at -3.
  DrawImageAt(x + (w - iw) / 2, y + (h - ih) / 2, image);
}

void UICanvas::DrawLine(float penWidth, ARGB color, int x1, int y1, int x2, int y2) {
  Pen pen(Color(color), penWidth);
  m_graphics->DrawLine(&pen, x1 + m_originX, y1 + m_originY, x2 + m_originX, y2 + m_originY);
}

void UICanvas::DrawRect(float pw, ARGB color, int x, int y, int w, int h) {
  Pen pen(Color(color), pw);
  // The pen is centred on the outline, so the rectangle moves inwards to keep the stroke inside
  // the box. With w 10, a pen of 1 runs at 0 and 9, and a pen of 3 runs at 1 and 8.
  m_graphics->DrawRectangle(&pen, RectF(x + m_originX + pw / 2 - 0.5f, y + m_originY + pw / 2 - 0.5f, w - pw, h - pw));
}

void UICanvas::FillRect(ARGB color, int x, int y, int w, int h) {
  SolidBrush brush{Color(color)};
  x += m_originX;
  y += m_originY;
  // With anti-aliasing the rectangle is drawn in by half a pixel on each side: x 0 and w 10 give
  // 0.5 to 9.5. Otherwise whole pixels are filled.
  if (m_graphics->GetSmoothingMode() == SmoothingModeAntiAlias)
    m_graphics->FillRectangle(&brush, RectF(x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f));
  else
    m_graphics->FillRectangle(&brush, Rect(x, y, w, h));
}

void UICanvas::FillGradientRect(ARGB top, ARGB bottom, int x, int y, int w, int h) {
  // GDI+ by default puts pixel centres on whole coordinates, so starting half a pixel earlier
  // covers whole pixels: y 0 and h 20 span -0.5 to 19.5. Brush and fill share this area, so the
  // gradient runs exactly once from top to bottom.
  const RectF area(x + m_originX - 0.5f, y + m_originY - 0.5f, static_cast<REAL>(w), static_cast<REAL>(h));
  LinearGradientBrush brush(area, Color(top), Color(bottom), LinearGradientModeVertical);
  brush.SetWrapMode(WrapModeTile);
  m_graphics->FillRectangle(&brush, area);
}

void UICanvas::FillRoundRect(ARGB color, float d, int x, int y, int w, int h) {
  // Anti-aliased shapes end half a pixel earlier: for x 0 and w 20 the path spans 0.5 to 19,
  // without anti-aliasing 0.5 to 19.5.
  const float extra = m_graphics->GetSmoothingMode() == SmoothingModeAntiAlias ? 0.5f : 0.0f;
  GraphicsPath path;
  AddRoundRect(path, x + m_originX + 0.5f, y + m_originY + 0.5f, w - 1.0f - extra, h - 1.0f - extra, d);
  SolidBrush brush{Color(color)};
  m_graphics->FillPath(&brush, &path);
}

void UICanvas::DrawRoundRect(float pw, ARGB color, float d, int x, int y, int w, int h) {
  GraphicsPath path;
  // Taking off the pen width puts the far edge on the last pixel: x 0, w 10 and a pen of 1 run
  // from 0 to 9.
  AddRoundRect(path, static_cast<REAL>(x + m_originX), static_cast<REAL>(y + m_originY), w - pw, h - pw, d);
  Pen pen(Color(color), pw);
  m_graphics->DrawPath(&pen, &path);
}

namespace {

// Wrapping adds to the typographic format's flags, while the single-line case replaces them
// altogether. Alignment defaults to top left, and right wins over centre when both flags are set
// because it is applied last.
StringFormat FormatFor(int flags, bool wrap) {
  StringFormat f(StringFormat::GenericTypographic());
  if (wrap)
    f.SetFormatFlags(f.GetFormatFlags() | StringFormatFlagsMeasureTrailingSpaces);
  else
    f.SetFormatFlags(StringFormatFlagsNoWrap);
  if (flags & kTextVCenter) f.SetLineAlignment(StringAlignmentCenter);
  if (flags & kTextCenter) f.SetAlignment(StringAlignmentCenter);
  if (flags & kTextRight) f.SetAlignment(StringAlignmentFar);
  if (flags & kTextEllipsis) f.SetTrimming(StringTrimmingEllipsisCharacter);
  return f;
}

}  // namespace

void UICanvas::DrawText(const std::wstring& text, ARGB color, int flags, int x, int y, int w, int h, const Font* font) {
  FontOrDefault f(font);
  StringFormat format = FormatFor(flags, false);
  SolidBrush brush{Color(color)};
  m_graphics->DrawString(text.c_str(), static_cast<INT>(text.size()), f.get(),
                         RectF(static_cast<REAL>(x + m_originX), static_cast<REAL>(y + m_originY), static_cast<REAL>(w),
                               static_cast<REAL>(h)),
                         &format, &brush);
}

void UICanvas::DrawTextEx(const std::wstring& text, ARGB color, int flags, int x, int y, int w, int h,
                          const Font* font) {
  FontOrDefault f(font);
  StringFormat format = FormatFor(flags, true);
  SolidBrush brush{Color(color)};
  m_graphics->DrawString(text.c_str(), static_cast<INT>(text.size()), f.get(),
                         RectF(static_cast<REAL>(x + m_originX), static_cast<REAL>(y + m_originY), static_cast<REAL>(w),
                               static_cast<REAL>(h)),
                         &format, &brush);
}

// Fractions are cut off, so a width of 12.8 is returned as 12; trailing spaces are not counted.
// The RectF methods keep the fractions.
Rect UICanvas::MeasureText(const Font* font, const std::wstring& text) {
  FontOrDefault f(font);
  StringFormat format(StringFormat::GenericTypographic());
  RectF box;
  m_graphics->MeasureString(text.c_str(), static_cast<INT>(text.size()), f.get(), PointF(0, 0), &format, &box);
  return Rect(static_cast<INT>(box.X), static_cast<INT>(box.Y), static_cast<INT>(box.Width),
              static_cast<INT>(box.Height));
}

RectF UICanvas::MeasureTextInRect(const Font* font, const std::wstring& text, const RectF& layout) {
  FontOrDefault f(font);
  StringFormat format(StringFormat::GenericTypographic());
  // Centring affects the measured box too: its Y tells where the text would sit within the
  // layout's height.
  format.SetLineAlignment(StringAlignmentCenter);
  RectF box;
  m_graphics->MeasureString(text.c_str(), static_cast<INT>(text.size()), f.get(), layout, &format, &box);
  return box;
}

// The measured height is that of the text line and not of the glyph, so one letter is enough.
float UICanvas::GetFontHeight(const Font* font) { return MeasureCharRect(L'A', font).Height; }

float UICanvas::MeasureCharWidth(wchar_t c, const Font* font) { return MeasureCharRect(c, font).Width; }

RectF UICanvas::MeasureCharRect(wchar_t c, const Font* font) {
  FontOrDefault f(font);
  StringFormat format(StringFormat::GenericTypographic());
  // Without this flag a lone space would count as trailing and measure as zero width.
  format.SetFormatFlags(format.GetFormatFlags() | StringFormatFlagsMeasureTrailingSpaces);
  RectF box;
  m_graphics->MeasureString(&c, 1, f.get(), PointF(0, 0), &format, &box);
  return box;
}
