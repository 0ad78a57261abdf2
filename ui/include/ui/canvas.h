#pragma once
// The drawing surface of a window: a 32-bit bitmap the window's size, its GDI+ graphics, a
// moving origin and a stack of saved states. The bitmap's pixels are a DIB section selected
// into a memory DC, so GDI text and the window's presentation work on the same pixels.
#include <gdiplus/graphics.h>
#include <ui/view.h>
#include <win/gdi.h>

#include <string>
#include <vector>

// One line of the text layout: [first, end) and its width and x offset.
struct UITextLine {
  int first = 0;
  int end = 0;
  float width = 0;
  float offset = 0;
  bool operator==(const UITextLine&) const = default;
};

// Text flags: 1 centre horizontally, 2 centre vertically, 4 align right, 8 ellipsis.
constexpr int kTextCenter = 1, kTextVCenter = 2, kTextRight = 4, kTextEllipsis = 8;

class UICanvas {
 public:
  UICanvas(int width, int height);
  ~UICanvas();
  UICanvas(const UICanvas&) = delete;
  UICanvas& operator=(const UICanvas&) = delete;

  void Save();
  void Restore();
  void Reset();
  void SetAntiAlias(bool on);

  void ClipRect(int x, int y, int w, int h);
  void ClipRectAbsolute(int x, int y, int w, int h);
  void ClipPath(const Gdiplus::GraphicsPath* path);
  void ClipRoundRect(float diameter, int x, int y, int w, int h);

  void DrawImage(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, Gdiplus::Image* image);
  void DrawImageAt(int x, int y, Gdiplus::Image* image);
  void DrawImageStretched(int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh, Gdiplus::Image* image);
  void DrawImageAlpha(int opacity, int x, int y, int w, int h, Gdiplus::Image* image);
  void DrawImageCentered(Gdiplus::Image* image, int x, int y, int w, int h);

  void DrawLine(float penWidth, Gdiplus::ARGB color, int x1, int y1, int x2, int y2);
  void DrawRect(float penWidth, Gdiplus::ARGB color, int x, int y, int w, int h);
  void FillRect(Gdiplus::ARGB color, int x, int y, int w, int h);
  void FillGradientRect(Gdiplus::ARGB top, Gdiplus::ARGB bottom, int x, int y, int w, int h);
  void FillRoundRect(Gdiplus::ARGB color, float diameter, int x, int y, int w, int h);
  void DrawRoundRect(float penWidth, Gdiplus::ARGB color, float diameter, int x, int y, int w, int h);

  // GDI+ text; a null font means 14 px regular.
  void DrawText(const std::wstring& text, Gdiplus::ARGB color, int flags, int x, int y, int w, int h,
                const Gdiplus::Font* font = nullptr);
  void DrawTextEx(const std::wstring& text, Gdiplus::ARGB color, int flags, int x, int y, int w, int h,
                  const Gdiplus::Font* font = nullptr);
  Gdiplus::Rect MeasureText(const Gdiplus::Font* font, const std::wstring& text);
  Gdiplus::RectF MeasureTextInRect(const Gdiplus::Font* font, const std::wstring& text, const Gdiplus::RectF& layout);
  float GetFontHeight(const Gdiplus::Font* font);
  float MeasureCharWidth(wchar_t c, const Gdiplus::Font* font);
  Gdiplus::RectF MeasureCharRect(wchar_t c, const Gdiplus::Font* font);

  // GDI text on the bitmap's DC; a null font means the 12-pixel toolkit font.
  void DrawTextGdiLine(const std::wstring& text, Gdiplus::ARGB textColor, Gdiplus::ARGB backColor, HFONT font, int x,
                       int y, int w, int h);
  void DrawTextGdi(HFONT font, const std::wstring& text, Gdiplus::ARGB textColor, Gdiplus::ARGB backColor, int x, int y,
                   int w, int h);
  int GetGdiFontHeight(HFONT font);
  std::vector<float> GetCharWidths(const std::wstring& text, HFONT font);
  static std::vector<UITextLine> BreakLines(const std::wstring& text, int flags, const std::vector<float>& widths,
                                            float maxWidth);
  int CharIndexAtGdi(HFONT font, const std::wstring& text, int px, int py, int left, int top, int maxWidth);
  POINT CharPosGdi(HFONT font, const std::wstring& text, int index, int left, int top, int maxWidth);
  UIRect MeasureTextBlock(HFONT font, const std::wstring& text, int x, int y, int maxWidth, int height, int flags);

  Gdiplus::Graphics* GetGraphics() const { return m_graphics; }
  Gdiplus::Bitmap* GetBitmap() const { return m_bitmap; }
  HDC GetDC() const { return m_dc; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  // The origin every drawing call adds to its coordinates.
  int GetOriginX() const { return m_originX; }
  int GetOriginY() const { return m_originY; }
  void SetOrigin(int x, int y) {
    m_originX = x;
    m_originY = y;
  }
  void MoveOrigin(int dx, int dy) { SetOrigin(m_originX + dx, m_originY + dy); }

 private:
  struct Saved {
    int originX, originY;
    Gdiplus::GraphicsState state;
  };
  // Runs a GDI text call with the graphics clip applied to the DC and the DC's state restored after.
  template <class F>
  void WithGdi(HFONT font, Gdiplus::ARGB textColor, Gdiplus::ARGB backColor, F&& draw);

  int m_originX = 0, m_originY = 0;
  int m_width = 0, m_height = 0;
  HDC m_dc = nullptr;
  HBITMAP m_dib = nullptr;
  HGDIOBJ m_oldBitmap = nullptr;
  Gdiplus::Bitmap* m_bitmap = nullptr;
  Gdiplus::Graphics* m_graphics = nullptr;
  std::vector<Saved> m_saved;
};
