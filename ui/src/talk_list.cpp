/*
 * Paints a two-sided chat list in which a row's text cells become speech bubbles, with an avatar
 * in the first or last column. UpdateScroll sizes the scroll bar from the row count, and OnPaint
 * turns the bar's position into pixel offsets and hands the cells of rows in view to DrawCell.
 * CellLines keeps the wrapped lines inside the row, so repaints need not measure the text again.
 * Skin images are raw pointers owned by the list, and m_scroll is empty after Destroy, hence the
 * tests for it.
 */
#include <gdiplus/font.h>
#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/skin.h>
#include <ui/talk_list.h>

#include <algorithm>
#include <cwchar>
#include <memory>

#include "control_text.h"
#include "control_timing.h"

namespace {

constexpr unsigned kThumbColor = 0xff0183d7;
constexpr unsigned kOddRowColor = 0xfff8f8f8, kEvenRowColor = 0xffffffff;
constexpr unsigned kTextColor = 0xff3d3d3d, kWrappedTextColor = 0xff000000;
constexpr unsigned kHeaderRule = 0xffd1d4d7;
constexpr float kFontSize = 12;
constexpr int kBubbleTop = 18, kMinBubbleHeight = 50, kWrappedTextReserve = 50;

void LoadBubble(TalkBubbleImages& pieces, const wchar_t* format) {
  for (int k = 0; k < 10; ++k) {
    wchar_t name[64];
    std::swprintf(name, 64, format, k + 1);
    pieces[k] = LoadSkinImage(name);
  }
}

}  // namespace

UIListExForTalk::UIListExForTalk(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h)
    : UIView(parent, id, x, y, w, h) {
  m_avatarFrom = LoadSkinImage(L"callclient/man_from.png");
  m_avatarTo = LoadSkinImage(L"callclient/man_to.png");
  m_timeBackground = LoadSkinImage(L"callclient/time.png");
  LoadBubble(m_leftBubble, L"callclient/from2to/talka%d.png");
  LoadBubble(m_rightBubble, L"callclient/from2to/talkb%d.png");
  m_scroll = Add<UIVScroll>(kScrollId, kWheelStep);
  // Under UIView's anchor rules the left anchor 550 and the width 8 put the bar at x 550 to 558
  // whatever the list's width, because a width overrides the right anchor. Vertically it
  // stretches: a list 400 high gives y 1 and height 398.
  m_scroll->SetAnchors(550, 1, 1, 1, 8, -1);
  m_scroll->SetThumbColor(kThumbColor);
}

void UIListExForTalk::SetRowHeight(int height) {
  if (height == m_rowHeight) return;
  m_rowHeight = height;
  UpdateScroll();
  Invalidate();
}

void UIListExForTalk::SetHeaderHeight(int height) {
  if (height == m_headerHeight) return;
  m_headerHeight = height;
  UpdateScroll();
  Invalidate();
}

void UIListExForTalk::SetAvatarImages(Gdiplus::Image* from, Gdiplus::Image* to) {
  // Both images are replaced, whichever of the two changed.
  const bool fromChanged = ReplaceOwnedImage(m_avatarFrom, from);
  const bool toChanged = ReplaceOwnedImage(m_avatarTo, to);
  if (fromChanged || toChanged) Invalidate();
}

void UIListExForTalk::SetTimeImage(Gdiplus::Image* background) {
  if (ReplaceOwnedImage(m_timeBackground, background)) Invalidate();
}

void UIListExForTalk::SetBubbleImages(bool left, Gdiplus::Image* const (&pieces)[10]) {
  TalkBubbleImages& slots = left ? m_leftBubble : m_rightBubble;
  bool changed = false;
  // The |= operator evaluates its right side even when changed is already true; a short-circuiting
  // || would stop replacing pieces after the first change.
  for (int k = 0; k < 10; ++k) changed |= ReplaceOwnedImage(slots[k], pieces[k]);
  if (changed) Invalidate();
}

UIListExForTalk::~UIListExForTalk() { DeleteImages(); }

// Runs from both Destroy and the destructor. Each pointer becomes null after its delete, so a
// second run finds nulls, for which delete does nothing.
void UIListExForTalk::DeleteImages() {
  for (Gdiplus::Image** image : {&m_avatarFrom, &m_avatarTo, &m_timeBackground}) {
    delete *image;
    *image = nullptr;
  }
  for (TalkBubbleImages* pieces : {&m_leftBubble, &m_rightBubble})
    for (Gdiplus::Image*& image : *pieces) {
      delete image;
      image = nullptr;
    }
}

void UIListExForTalk::Destroy() {
  // The base call drops the parent's reference to this list, so the caller must hold one of its
  // own for the members below to be still alive.
  UIView::Destroy();
  m_rows.clear();
  m_scroll.Reset();
  DeleteImages();
  m_columns.clear();
}

void UIListExForTalk::AddColumn(const std::wstring& title, int width, BYTE avatar) {
  m_columns.push_back({title, width, avatar});
}

// Cells are looked up by column number, avatar columns included, so those need a placeholder
// entry. The empty last field is the line cache, filled when the row is first drawn.
void UIListExForTalk::AddRow(int tag1, int tag2, BYTE showTime, BYTE leftSide, const std::wstring& time,
                             std::vector<std::wstring> cells) {
  m_rows.push_back({std::move(cells), showTime, leftSide, tag1, tag2, time, {}});
  UpdateScroll();
  Invalidate();
}

void UIListExForTalk::RemoveAll() { m_rows.clear(); }

// Indexes must be ascending, without duplicates, and refer to positions before the removal. One
// cursor walks them beside the rows: {1, 3} on five rows keeps 0, 2 and 4, while {1, 1, 3} would
// stick at the second 1 and keep row 3.
void UIListExForTalk::RemoveRows(const std::vector<size_t>& indexes) {
  size_t next = 0, index = 0;
  std::erase_if(m_rows, [&](const TalkRow&) {
    const bool gone = next < indexes.size() && indexes[next] == index;
    next += gone;
    ++index;
    return gone;
  });
  UpdateScroll();
}

// Each call also asks for the end position, so the newest row shows. Ten rows of 80 in a list 430
// high with a header of 30 give content 800, page 400 and position 400. Content shorter than the
// page gives 0.
void UIListExForTalk::UpdateScroll() {
  if (!m_scroll) return;
  const int content = static_cast<int>(m_rows.size()) * m_rowHeight;
  const int page = GetHeight() - m_headerHeight;
  m_scroll->SetRange(content, page);
  m_scroll->SetPosition(std::max(0, std::min(content, content - page)));
}

void UIListExForTalk::Layout() {
  UIView::Layout();
  UpdateScroll();
}

void UIListExForTalk::OnPaint(UICanvas& canvas) {
  canvas.SetAntiAlias(false);
  canvas.Save();
  canvas.ClipRect(0, 0, GetWidth(), GetHeight());
  std::unique_ptr<Gdiplus::Font> font(CreateUIFont(kFontSize, false));
  canvas.FillRect(kEvenRowColor, 0, 0, GetWidth(), GetHeight());
  const int top = m_showHeader ? m_headerHeight : 0;
  // With a header of 30, rows of 80 and a position of 100, row 0 spans -70 to 10 and is skipped,
  // and drawing begins with row 1 at y 10, partly under the header.
  int y = top - (m_scroll ? m_scroll->GetPosition() : 0);
  for (size_t index = 0; index < m_rows.size(); ++index, y += m_rowHeight) {
    if (y + m_rowHeight < top) continue;
    if (y > GetHeight()) break;
    TalkRow& row = m_rows[index];
    canvas.FillRect(index % 2 ? kOddRowColor : kEvenRowColor, 0, y, GetWidth(), m_rowHeight);
    int x = 0;
    // The width is added before column moves on; the other order would use the next column's width
    // and read past the end after the last one.
    for (size_t column = 0; column < m_columns.size(); x += m_columns[column].width, ++column) {
      const TalkColumn& c = m_columns[column];
      if (c.avatar) {
        Gdiplus::Image* avatar = nullptr;
        if (row.leftSide && column == 0) avatar = m_avatarFrom;
        if (!row.leftSide && column + 1 == m_columns.size()) avatar = m_avatarTo;
        if (avatar) canvas.DrawImageCentered(avatar, x + 2, y + 20, 64, 64);
      } else if (column < row.cells.size()) {
        DrawCell(canvas, font.get(), row, column, x, y, c.width);
      }
    }
  }
  if (m_showHeader) PaintHeader(canvas, font.get());
  canvas.Restore();
}

// Drawn over the rows, so a row scrolled partly under it stays hidden.
void UIListExForTalk::PaintHeader(UICanvas& canvas, const Gdiplus::Font* font) {
  canvas.FillRect(kOddRowColor, 0, 0, GetWidth(), m_headerHeight);
  canvas.DrawLine(1, kHeaderRule, 0, m_headerHeight - 1, GetWidth(), m_headerHeight - 1);
  int x = 0;
  for (const TalkColumn& column : m_columns) {
    canvas.DrawText(column.title, kTextColor, kTextCenter | kTextVCenter | kTextEllipsis, x, 0, column.width,
                    m_headerHeight, font);
    x += column.width;
  }
}

void UIListExForTalk::DrawCell(UICanvas& canvas, const Gdiplus::Font* font, TalkRow& row, size_t cell, int x, int y,
                               int cw) {
  const float fh = canvas.GetFontHeight(font);
  if (row.showTime) {
    if (m_timeBackground)
      canvas.DrawImage(x + cw / 2 - 20, y + 2, 60, static_cast<int>(fh + 2), 0, 0,
                       static_cast<int>(m_timeBackground->GetWidth()), static_cast<int>(m_timeBackground->GetHeight()),
                       m_timeBackground);
    canvas.DrawText(row.time, kTextColor, kTextVCenter | kTextEllipsis, x + cw / 2 - 5, y + 2, 40, static_cast<int>(fh),
                    font);
  }
  const std::vector<TalkLinePiece>& pieces = CellLines(canvas, font, row, cell, cw - kWrappedTextReserve);
  if (pieces.empty()) return;
  const float charW = canvas.MeasureCharWidth(L'汉', font);
  const float lineH = GetFontLineHeight(font);
  const float w0 = pieces.front().width;
  const float n = static_cast<float>(pieces.size());
  // The bubble is three character widths wider than the first line. For a right bubble with cw
  // 300, w0 100 and charW 12, bx is x + 188 here and x + 164 after the shift below, and its width
  // of 136 then ends at x + 300.
  int bx = row.leftSide ? x : static_cast<int>(static_cast<float>(x + cw) - w0 - charW);
  const int by = y + kBubbleTop;
  const int bw = static_cast<int>(w0 + 3 * charW);
  const int bh = static_cast<int>(std::max((lineH + fh) * n, static_cast<float>(kMinBubbleHeight)));
  // A right bubble moves left so that its right edge meets the column's.
  if (!row.leftSide) bx = static_cast<int>(static_cast<float>(bx) - 2 * charW);
  DrawTalkBubble(canvas, row.leftSide ? m_leftBubble : m_rightBubble, row.leftSide != 0, bx, by, bw, bh);
  std::wstring joined;
  for (const TalkLinePiece& piece : pieces) joined += piece.text;
  const int tx = static_cast<int>(static_cast<float>(bx) + 1.5f * charW);
  if (pieces.size() == 1)
    canvas.DrawText(joined, kTextColor, kTextVCenter, tx, by, bw, bh, font);
  else
    canvas.DrawTextEx(joined, kWrappedTextColor, kTextVCenter, tx, by, bw - kWrappedTextReserve, bh, font);
}

// Wraps again only when the width or the line limit differs from the cached one. The text is not
// part of that test, so code that edits a cell in place must also clear row.lines. The returned
// reference points into the row's cache.
const std::vector<TalkLinePiece>& UIListExForTalk::CellLines(UICanvas& canvas, const Gdiplus::Font* font, TalkRow& row,
                                                             size_t cell, int maxWidth) {
  if (row.lines.size() != row.cells.size()) row.lines.resize(row.cells.size());
  TalkCellLines& lines = row.lines[cell];
  const float maxLines = LineLimit(canvas, font);
  if (lines.maxWidth != maxWidth || lines.maxLines != maxLines) {
    lines.pieces = WrapText(canvas, font, maxWidth, row.cells[cell]);
    lines.maxWidth = maxWidth;
    lines.maxLines = maxLines;
  }
  return lines.pieces;
}

float UIListExForTalk::LineLimit(UICanvas& canvas, const Gdiplus::Font* font) const {
  const float line = GetFontLineHeight(font) + canvas.GetFontHeight(font);
  return line > 0 ? BubbleLineLimit(static_cast<float>(m_rowHeight) / line) : 1;
}

// Works on its own copy because CutLine removes each line from the front. It stops when the text
// is used up, when not even one character fits, or at the limit, leaving the rest out. The limit
// is tested after a line is added, so 2.5 lets three lines through.
std::vector<TalkLinePiece> UIListExForTalk::WrapText(UICanvas& canvas, const Gdiplus::Font* font, int maxWidth,
                                                     std::wstring text) const {
  const float firstW = text.empty() ? 13.0f : canvas.MeasureCharWidth(text.front(), font);
  const float maxLines = LineLimit(canvas, font);
  const int width = static_cast<int>(static_cast<float>(maxWidth) - firstW);
  std::vector<TalkLinePiece> pieces;
  TalkLinePiece piece;
  do {
    if (!CutLine(canvas, font, width, text, piece)) break;
    pieces.push_back(std::move(piece));
  } while (static_cast<float>(pieces.size()) < maxLines);
  return pieces;
}

// Finds the longest front that fits by doubling the tried length, then halving the gap. With ten
// characters of which six fit, it tries 1, 2, 4 and 8, then 6 and 7. This relies on a longer front
// never measuring narrower.
bool UIListExForTalk::CutLine(UICanvas& canvas, const Gdiplus::Font* font, int width, std::wstring& text,
                              TalkLinePiece& piece) {
  // No layout width: a front is measured as one line and never wraps inside the measurement.
  const Gdiplus::RectF oneLine(0, 0, 0, 50);
  // The answer lies from fits up to, but not including, fails. Starting fails one past the end
  // lets a text that fits whole skip the halving loop.
  size_t fits = 0, fails = text.size() + 1;
  float fitWidth = 0;
  auto probe = [&](size_t length) {
    const float measured = canvas.MeasureTextInRect(font, text.substr(0, length), oneLine).Width;
    if (measured > static_cast<float>(width)) {
      fails = length;
      return false;
    }
    fits = length;
    fitWidth = measured;
    return true;
  };
  for (size_t length = 1; fits < text.size() && probe(length);) length = std::min(length * 2, text.size());
  while (fails - fits > 1) probe(fits + (fails - fits) / 2);
  if (fits == 0) return false;
  piece = {text.substr(0, fits), fitWidth};
  text.erase(0, fits);
  return true;
}

void UIListExForTalk::OnLButtonDown(int, int) { Invalidate(); }
void UIListExForTalk::OnLButtonUp(int, int) { Invalidate(); }
void UIListExForTalk::OnMouseMove(int, int) { Invalidate(); }

void UIListExForTalk::OnMouseWheel(int x, int y, float steps) {
  if (m_scroll) m_scroll->OnMouseWheel(x, y, steps);
}
