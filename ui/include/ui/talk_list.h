#pragma once
// A conversation as rows of speech bubbles with avatars and time stamps, scrolled to the newest
// row whenever rows come or the list is resized. It knows nothing of messages beyond its texts.
#include <string>
#include <vector>

#include <win/types.h>

#include <ui/scroll_bar.h>
#include <ui/view.h>

namespace Gdiplus {
class Font;
class Image;
}  // namespace Gdiplus

struct TalkColumn {
  std::wstring title;  // drawn only while the header is shown
  int width = 0;
  BYTE avatar = 0;
};

struct TalkLinePiece {
  std::wstring text;
  float width = 0;
};

// A cell's lines as last cut, with the width and line limit they were cut for: painting cuts
// again only when one of them changes.
struct TalkCellLines {
  int maxWidth = -1;
  float maxLines = 0;
  std::vector<TalkLinePiece> pieces;
};

struct TalkRow {
  std::vector<std::wstring> cells;
  BYTE showTime = 0;
  BYTE leftSide = 0;
  int tag1 = 0;
  int tag2 = 0;
  std::wstring time;
  std::vector<TalkCellLines> lines;  // one per cell, filled as the row is painted
};

// The ten pieces of a bubble, in the order 1 top-left ... 9 bottom-right, 10 tail.
using TalkBubbleImages = Gdiplus::Image* [10];

class UIListExForTalk : public UIView {
 public:
  UIListExForTalk(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h);
  ~UIListExForTalk() override;

  void AddColumn(const std::wstring& title, int width, BYTE avatar);
  void AddRow(int tag1, int tag2, BYTE showTime, BYTE leftSide, const std::wstring& time,
              std::vector<std::wstring> cells);
  void RemoveAll();
  // Removes the rows at the given indexes (ascending) in one pass; no repaint, like RemoveAll.
  void RemoveRows(const std::vector<size_t>& indexes);
  void UpdateScroll();
  std::vector<TalkLinePiece> WrapText(UICanvas& canvas, const Gdiplus::Font* font, int maxWidth,
                                      std::wstring text) const;
  // Cuts the longest front of the text that fits the width on one line: the length doubles from
  // one until a front does not fit, then the gap is halved, so a line costs a few measurements of
  // at most twice its own length however long the text is.
  static bool CutLine(UICanvas& canvas, const Gdiplus::Font* font, int width, std::wstring& text, TalkLinePiece& piece);

  void Destroy() override;
  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseWheel(int x, int y, float steps) override;

  UIVScroll* GetScroll() const { return m_scroll.get(); }
  const std::vector<TalkRow>& GetRows() const { return m_rows; }
  int GetRowHeight() const { return m_rowHeight; }
  // Lays the rows out again.
  void SetRowHeight(int height);
  // The header strip: its height is kept off the scroll page whether it is shown or not, and
  // shown it carries the column titles.
  bool IsHeaderShown() const { return m_showHeader; }
  void SetHeaderShown(bool shown) { Change(m_showHeader, shown); }
  int GetHeaderHeight() const { return m_headerHeight; }
  void SetHeaderHeight(int height);
  // The list owns the pictures; the ones they replace are deleted. Bubbles take ten pieces.
  void SetAvatarImages(Gdiplus::Image* from, Gdiplus::Image* to);
  void SetTimeImage(Gdiplus::Image* background);
  void SetBubbleImages(bool left, Gdiplus::Image* const (&pieces)[10]);

 protected:
  // Lines are cut while their count is below the limit, one at least; `fit` is the row height
  // over one line's height.
  virtual float BubbleLineLimit(float fit) const { return static_cast<float>(static_cast<int>(fit)); }

 private:
  void DeleteImages();
  float LineLimit(UICanvas& canvas, const Gdiplus::Font* font) const;
  const std::vector<TalkLinePiece>& CellLines(UICanvas& canvas, const Gdiplus::Font* font, TalkRow& row, size_t cell,
                                              int maxWidth);
  void DrawCell(UICanvas& canvas, const Gdiplus::Font* font, TalkRow& row, size_t cell, int x, int y, int cw);
  void PaintHeader(UICanvas& canvas, const Gdiplus::Font* font);

  UIRefPtr<UIVScroll> m_scroll;
  Gdiplus::Image* m_avatarFrom = nullptr;
  Gdiplus::Image* m_avatarTo = nullptr;
  Gdiplus::Image* m_timeBackground = nullptr;
  TalkBubbleImages m_leftBubble{};
  TalkBubbleImages m_rightBubble{};
  std::vector<TalkColumn> m_columns;
  std::vector<TalkRow> m_rows;
  bool m_showHeader = false;
  int m_headerHeight = 50;
  int m_rowHeight = 24;
};

// GDI+'s line height of the font: its height at 0 DPI scaled by the family's line spacing over its em height.
float GetFontLineHeight(const Gdiplus::Font* font);

// Draws a bubble of the ten pieces into (x, y, w, h); left bubbles have their tail on the left.
void DrawTalkBubble(UICanvas& canvas, const TalkBubbleImages& pieces, bool left, int x, int y, int w, int h);
