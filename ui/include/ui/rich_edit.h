#pragma once
// A multi-line text view where every character carries its own colour, size and family. It wraps
// by pixel width, scrolls, keeps a caret and a selection, and accepts text up to its capacity once
// its owner makes it editable.
#include <memory>
#include <string>
#include <vector>

#include <gdiplus/font.h>
#include <win/types.h>

#include <ui/scroll_bar.h>
#include <ui/view.h>

struct RichTextItem {
  std::wstring text;  // one code unit; "\n" for a newline
  unsigned color = 0xff000000;
  int width = 0, height = 0;
  int fontSize = 14;
  std::wstring fontFamily;
};

struct RichTextLine {
  int first = 0, end = 0;
  int height = 0;
};

// Fonts of one layout or paint pass, deleted with it.
class RichFontCache {
 public:
  Gdiplus::Font* GetFont(const std::wstring& family, int size, int style);

 private:
  struct Entry {
    std::wstring family;
    int size, style;
    std::unique_ptr<Gdiplus::Font> font;
  };
  std::vector<Entry> m_entries;
};

class UIRichEdit : public UIView {
 public:
  UIRichEdit(const UIRefPtr<UIView>& parent, int id, int x, int y, int w, int h);

  void InsertText(const std::wstring& text);
  void Clear();
  std::wstring GetText() const;
  std::wstring GetSelectedText() const;
  void Copy();
  void Paste();
  void Cut();

  void DeleteSelection();
  void Relayout();
  int HitTest(int x, int y) const;
  POINT CaretPosition() const;
  int NextCaretIndex(int index) const;
  void ShowContextMenu(int x, int y);

  void Destroy() override;
  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  void OnRButtonDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseWheel(int x, int y, float steps) override;
  void OnKeyDown(UINT virtualKey) override;
  void OnChar(const std::wstring& text) override;
  void OnImeChar(const std::wstring& text) override;
  void OnImeComposition() override;
  virtual UIRect GetTextRect() const;

  const std::vector<RichTextItem>& GetItems() const { return m_items; }
  const std::vector<RichTextLine>& GetLines() const { return m_lines; }
  int GetCaret() const { return m_caret; }
  // Clamped to the items.
  void SetCaret(int caret);
  int GetSelStart() const { return m_selStart; }
  int GetSelEnd() const { return m_selEnd; }
  // -1, -1 selects nothing.
  void SetSelection(int start, int end);
  // How many items InsertText accepts in all.
  int GetCapacity() const { return m_capacity; }
  void SetCapacity(int capacity) { m_capacity = capacity; }
  bool IsEditable() const { return m_editable != 0; }
  void SetEditable(bool editable) { Change(m_editable, static_cast<BYTE>(editable)); }
  void SetBorder(bool border) { Change(m_border, static_cast<BYTE>(border)); }
  void SetBorderColor(unsigned color) { Change(m_borderColor, color); }
  // Colour, size and family of further text.
  void SetTextColor(unsigned color) { m_textColor = color; }
  unsigned GetTextColor() const { return m_textColor; }
  void SetFontSize(int size) { m_fontSize = size; }
  int GetFontSize() const { return m_fontSize; }
  void SetFontFamily(const std::wstring& family) { m_fontFamily = family; }
  std::wstring GetFontFamily() const { return m_fontFamily; }
  UIVScroll* GetScroll() const { return m_scroll.get(); }

 protected:
  std::vector<RichTextItem>& Items() { return m_items; }
  // Where the caret shows: before the caret's item only, or also at the end of its line and at
  // the top of an empty box.
  struct CaretLook {
    bool shown;
    unsigned color;
    bool everywhere;
  };
  virtual CaretLook GetCaretLook() const { return {m_editable != 0, 0xff000000, false}; }

 private:
  int ItemCount() const { return static_cast<int>(m_items.size()); }
  bool IsNewline(int index) const { return m_items[static_cast<size_t>(index)].text == L"\n"; }
  int ScrollPosition() const { return m_scroll ? m_scroll->GetPosition() : 0; }
  int LineOf(int index) const;
  void DropSelection() { m_selStart = m_selEnd = -1; }
  void MoveLeft(bool shift);
  void MoveRight(bool shift);
  void MoveVertically(int step);
  void DeleteAt(int index);
  bool PutSelectionOnClipboard();

  BYTE m_mouseDown = 0;
  std::vector<RichTextItem> m_items;
  std::vector<RichTextLine> m_lines;
  int m_selStart = -1, m_selEnd = -1;
  int m_caret = 0;
  int m_capacity = 0;
  BYTE m_editable = 0;
  BYTE m_border = 0;
  unsigned m_borderColor = 0xff000000;
  unsigned m_textColor = 0xff000000;
  int m_fontSize = 14;
  std::wstring m_fontFamily = L"Microsoft YaHei";
  UIRefPtr<UIVScroll> m_scroll;
};

// The typing rich edit of the broadcast dialogs: focus tracking and a caret that blinks on its
// own timer and also shows at the end of a line and in an empty box.
class UIRichEditEx : public UIRichEdit {
 public:
  using UIRichEdit::UIRichEdit;

  // One closing line break, whatever the capacity, without moving the caret; nothing when the
  // text already ends with one.
  void AppendLineBreak();
  // Size 14 for the selected items; false without a selection.
  bool ResetSelectionFontSize();

  void OnLButtonDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnSetFocus() override;
  void OnKillFocus() override;
  bool OnTimer(UINT_PTR id) override;
  bool IsFocused() const { return m_focused; }
  bool IsBlinking() const { return m_blink; }
  bool GetCaretPhase() const { return m_caretPhase; }

 protected:
  CaretLook GetCaretLook() const override;

 private:
  bool m_focused = false;
  bool m_caretPhase = false;
  bool m_blink = false;
};
