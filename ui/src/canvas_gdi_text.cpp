// The GDI text half of the canvas: per-character layout for edits and the message box.
#include <ui/canvas.h>

#include <gdiplus/gdi_text.h>

#include <algorithm>

#include <ui/fonts.h>

namespace {

// ARGB holds red above blue and COLORREF the reverse, so the bytes are swapped and alpha is
// dropped: 0xff4791d2 becomes 0x00d29147.
COLORREF ToColorRef(Gdiplus::ARGB c) { return RGB((c >> 16) & 0xff, (c >> 8) & 0xff, c & 0xff); }

// A caller's GDI font, or the default one made for the call.
class GdiFontOrDefault {
 public:
  // Ownership follows the parameter: only a font created here is deleted. Copying is disabled
  // because two owners would delete the same handle twice.
  explicit GdiFontOrDefault(HFONT font) : m_font(font ? font : CreateUIGdiFont(-12)), m_owned(!font) {}
  ~GdiFontOrDefault() {
    if (m_owned) DeleteObject(m_font);
  }
  GdiFontOrDefault(const GdiFontOrDefault&) = delete;
  GdiFontOrDefault& operator=(const GdiFontOrDefault&) = delete;
  HFONT get() const { return m_font; }

 private:
  HFONT m_font;
  bool m_owned;
};

// Selects the font into the DC for the life of the guard.
class SelectedFont {
 public:
  SelectedFont(HDC dc, HFONT font) : m_dc(dc), m_old(SelectObject(dc, font)) {}
  ~SelectedFont() { SelectObject(m_dc, m_old); }
  SelectedFont(const SelectedFont&) = delete;
  SelectedFont& operator=(const SelectedFont&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_old;
};

int ExtentHeight(HDC dc, const wchar_t* text, int count) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text, count, &size);
  return size.cy;
}

}  // namespace

// Runs draw with the font, colours and clip set on the DC, and then puts the DC back. The callback
// receives the font really in use, so it can measure with the same one even when the caller passed
// null.
template <class F>
void UICanvas::WithGdi(HFONT font, Gdiplus::ARGB textColor, Gdiplus::ARGB backColor, F&& draw) {
  GdiFontOrDefault f(font);
  const int saved = SaveDC(m_dc);
  Gdiplus::Rect clip;
  // GDI does not know the clip held by the Graphics, so it is copied over as its bounding
  // rectangle; a rounded clip therefore limits GDI text only to its box.
  m_graphics->GetClipBounds(&clip);
  IntersectClipRect(m_dc, clip.X, clip.Y, clip.GetRight(), clip.GetBottom());
  SelectObject(m_dc, f.get());
  SetTextColor(m_dc, ToColorRef(textColor));
  SetBkColor(m_dc, ToColorRef(backColor));
  draw(f.get());
  // Also selects the previous font again, which must happen before f goes out of scope and deletes
  // a default font.
  RestoreDC(m_dc, saved);
}

void UICanvas::DrawTextGdiLine(const std::wstring& text, Gdiplus::ARGB textColor, Gdiplus::ARGB backColor, HFONT font,
                               int x, int y, int w, int h) {
  WithGdi(font, textColor, backColor, [&](HFONT) {
    RECT r{x + m_originX, y + m_originY, x + m_originX + w, y + m_originY + h};
    // DT_NOPREFIX keeps an ampersand as a character instead of turning it into an underline.
    DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
  });
}

void UICanvas::DrawTextGdi(HFONT font, const std::wstring& text, Gdiplus::ARGB textColor, Gdiplus::ARGB backColor,
                           int x, int y, int w, int h) {
  WithGdi(font, textColor, backColor, [&](HFONT f) {
    const std::vector<UITextLine> lines =
        BreakLines(text, kTextCenter | kTextVCenter, GetCharWidths(text, f), static_cast<float>(w));
    const int lineHeight = GetGdiFontHeight(f);
    const int left = x + m_originX, top = y + m_originY;
    // BreakLines returns at least one line, so this is the single-line case, and DrawTextW can do
    // the centring itself.
    if (lines.size() < 2) {
      RECT r{left, top, left + w, top + h};
      DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &r,
                DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
      return;
    }
    // Centres the block as a whole: three lines of 16 in a height of 60 start 6 below the top. A
    // block taller than the box starts above it.
    int lineTop = top + (h - static_cast<int>(lines.size()) * lineHeight) / 2;
    for (const UITextLine& line : lines) {
      const int lx = left + static_cast<int>(line.offset);
      RECT r{lx, lineTop, lx + static_cast<int>(line.width), lineTop + lineHeight};
      DrawTextW(m_dc, text.c_str() + line.first, line.end - line.first, &r,
                DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
      lineTop += lineHeight;
    }
  });
}

int UICanvas::GetGdiFontHeight(HFONT font) {
  GdiFontOrDefault f(font);
  // Declared after f, so it is destroyed first: the font leaves the DC before a default one is
  // deleted.
  SelectedFont selected(m_dc, f.get());
  return ExtentHeight(m_dc, L"A", 1);
}

// Gives one width per wchar_t, at the same index as in the text. Characters are measured alone, so
// the sums used for lines and carets take no account of kerning.
std::vector<float> UICanvas::GetCharWidths(const std::wstring& text, HFONT font) {
  GdiFontOrDefault f(font);
  SelectedFont selected(m_dc, f.get());
  std::vector<float> widths;
  widths.reserve(text.size());
  for (wchar_t c : text) {
    SIZE size{};
    GetTextExtentPoint32W(m_dc, &c, 1, &size);
    widths.push_back(static_cast<float>(size.cx));
  }
  return widths;
}

// Splits the text into ranges from first up to but not including end, which together cover every
// character. Lines break between any two characters, not just at spaces: with widths of 6 and
// maxWidth 20, "abcde" becomes "abc" and "de", since a fourth character would reach 24.
std::vector<UITextLine> UICanvas::BreakLines(const std::wstring& text, int flags, const std::vector<float>& widths,
                                             float maxWidth) {
  std::vector<UITextLine> lines;
  const int n = static_cast<int>(text.size());
  UITextLine line;
  for (int i = 0; i < n; ++i) {
    const float w = i < static_cast<int>(widths.size()) ? widths[i] : 0.0f;
    if (text[i] == L'\n') {
      // The newline belongs to the line it ends but adds no width. A newline at the very end also
      // opens an empty last line, so "a\n" gives the ranges 0 to 2 and 2 to 2.
      line.end = i + 1;
      lines.push_back(line);
      line = UITextLine{i + 1, i + 1, 0, 0};
      if (i + 1 == n) lines.push_back(line);
      continue;
    }
    // A character wider than maxWidth still gets a line of its own; without the second test an
    // empty line would be added before it.
    if (line.width + w > maxWidth && i > line.first) {
      line.end = i;
      lines.push_back(line);
      line = UITextLine{i, i, 0, 0};
    }
    line.width += w;
    line.end = i + 1;
  }
  // Empty text still yields one empty line, which callers rely on when they index the lines or
  // call back().
  if (line.end > line.first || lines.empty()) lines.push_back(line);
  for (UITextLine& l : lines) {
    if (flags & kTextCenter)
      l.offset = (maxWidth - l.width) * 0.5f;
    else if (flags & kTextRight)
      l.offset = maxWidth - l.width;
  }
  return lines;
}

int UICanvas::CharIndexAtGdi(HFONT font, const std::wstring& text, int px, int py, int left, int top, int maxWidth) {
  const std::vector<float> widths = GetCharWidths(text, font);
  const std::vector<UITextLine> lines = BreakLines(text, 0, widths, static_cast<float>(maxWidth));
  // At least 1, because the height is a divisor below.
  const int lineHeight = std::max(GetGdiFontHeight(font), 1);
  std::size_t lineNo = 0;
  // A point above the text picks the first line and one below it the last.
  if (py - top > 0) lineNo = std::min<std::size_t>((py - top) / lineHeight, lines.size() - 1);
  const UITextLine& line = lines[lineNo];
  const float d = static_cast<float>(px - left);
  if (line.offset > d) return line.first;
  float before = 0;
  for (int i = line.first; i < line.end; ++i) {
    // A point past the end of the line stops before the newline, so the caret stays on this line.
    if (text[i] == L'\n') return i;
    // The caret goes to the nearer side of a character: with widths of 6, a distance of 8 is short
    // of the second character's middle at 9 and gives index 1.
    if (before + widths[i] / 2 > d) return i;
    before += widths[i];
  }
  return line.end;
}

// Returns the bottom left of the character, hence n + 1. With lines "abc" and "de", widths of 6
// and a height of 16, index 4 lies 6 right of left and 32 below top.
POINT UICanvas::CharPosGdi(HFONT font, const std::wstring& text, int index, int left, int top, int maxWidth) {
  const std::vector<float> widths = GetCharWidths(text, font);
  const std::vector<UITextLine> lines = BreakLines(text, 0, widths, static_cast<float>(maxWidth));
  const int lineHeight = GetGdiFontHeight(font);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const UITextLine& line = lines[n];
    if (line.first <= index && index < line.end) {
      float x = 0;
      for (int i = line.first; i < index; ++i) x += widths[i];
      return POINT{left + static_cast<LONG>(x), top + lineHeight * static_cast<LONG>(n + 1)};
    }
  }
  // An index in no line, such as the text's length, gives the end of the last line.
  return POINT{left + static_cast<LONG>(lines.back().width), top + lineHeight * static_cast<LONG>(lines.size())};
}

UIRect UICanvas::MeasureTextBlock(HFONT font, const std::wstring& text, int x, int y, int maxWidth, int height,
                                  int flags) {
  const int lineHeight = GetGdiFontHeight(font);
  // Empty text keeps the height of one line and stays at y, even with kTextVCenter.
  if (text.empty()) return UIRect{x, y, 0, lineHeight};
  const std::vector<UITextLine> lines =
      BreakLines(text, flags, GetCharWidths(text, font), static_cast<float>(maxWidth));
  // leftmost starts at 0, so only a line that overhangs to the left moves the returned x; ordinary
  // centred or right-aligned lines do not.
  float widest = 0, leftmost = 0;
  for (const UITextLine& l : lines) {
    widest = std::max(widest, l.width);
    leftmost = std::min(leftmost, l.offset);
  }
  const int total = static_cast<int>(lines.size()) * lineHeight;
  return UIRect{x + static_cast<int>(leftmost), (flags & kTextVCenter) ? y + (height - total) / 2 : y,
                static_cast<int>(widest), total};
}
