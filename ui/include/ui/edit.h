#pragma once
// Single-line text edits drawn by the toolkit: their own caret, selection, clipboard, context
// menu and horizontal scrolling that keeps the caret in sight. Indices count UTF-16 code units.
// User-interface thread only.
#include <string>

#include <ui/delegate.h>
#include <ui/menu.h>
#include <ui/view.h>
#include <win/gdi.h>

// UTF-16 halves of a character outside the basic plane.
constexpr bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c < 0xDC00; }
constexpr bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c < 0xE000; }

// Context menu ids.
constexpr int kEditCopyId = 3001, kEditPasteId = 3002, kEditCutId = 3003;
// The blink timer of UIEditEx, and the always-on caret's of UIEditEx2.
constexpr UINT_PTR kCaretTimerId = 1000, kAlwaysOnCaretTimerId = 1001;

// The behaviour both edits share.
class UILineEdit : public UIView {
 public:
  ~UILineEdit() override;

  void SetText(const std::wstring& text);
  std::wstring GetText() const { return m_text; }
  // The language's font at 12 pixels, or at the given size.
  void SetDefaultFont();
  void SetDefaultFont(int size);
  UIRect GetTextRect();
  int CharIndexFromPoint(int x, int y);
  void DeleteSelection();
  void Copy();
  void Cut();
  virtual void Paste();

  virtual bool WantsReturn() { return false; }
  virtual void ScrollToCaret() { ScrollToChar(m_caret); }
  virtual void ScrollToChar(int index);
  virtual bool KeepsLineBreaks() { return false; }

  void Destroy() override;
  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  void OnLButtonDblClk(int x, int y) override;
  void OnRButtonDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnSetCursor(int x, int y) override;
  void OnKeyDown(UINT key) override;
  void OnSetFocus() override;
  void OnKillFocus() override;
  void OnChar(const std::wstring& text) override;
  void OnImeChar(const std::wstring& text) override;
  void OnImeComposition() override;

  int GetCaret() const { return m_caret; }
  // Clamped to the text.
  void SetCaret(int caret);
  int GetSelStart() const { return m_selStart; }
  int GetSelEnd() const { return m_selEnd; }
  // -1, -1 selects nothing.
  void SetSelection(int start, int end);
  // -1 for no limit; typing and pasting stop at the limit.
  int GetLimit() const { return m_limit; }
  void SetLimit(int limit) { m_limit = limit; }
  void SetPlaceholder(const std::wstring& text) { Change(m_placeholder, text); }
  void SetBorder(bool border) { Change(m_border, border); }
  void SetBorderColor(unsigned color) { Change(m_borderColor, color); }
  void SetCornerSize(float size) { Change(m_cornerSize, size); }
  // Centred text sits in the middle while it is narrower than the edit.
  void SetCentred(bool centred);
  bool IsPassword() const { return m_password; }
  void SetPassword(bool password) { Change(m_password, password); }
  bool IsEditable() const { return m_editable; }
  void SetEditable(bool editable) { Change(m_editable, editable); }
  bool IsFocused() const { return m_focused; }
  // The text's horizontal scroll in pixels.
  int GetScrollOffset() const { return m_scroll; }
  void SetScrollOffset(int offset) { Change(m_scroll, offset); }
  HFONT GetFont() const { return m_font; }
  int GetFontSize() const { return m_fontSize; }
  void SetEnterDelegate(const UIDelegate<>& enter) { m_enter = enter; }
  void SetChangeDelegate(const UIDelegate<>& change) { m_change = change; }
  UIMenu* GetMenu() const { return m_menu.get(); }

 protected:
  UILineEdit(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);
  virtual unsigned UnselectedTextColor() const { return 0xff000000; }
  virtual unsigned CaretColor() const { return 0xff000000; }
  virtual bool IsCtrlHeld() const = 0;
  virtual bool HidesText() const { return false; }
  virtual bool ShowsPlaceholder() const { return true; }
  virtual bool ShowsCaret() const { return m_focused; }
  std::wstring DisplayText() const;
  int LineHeight();
  bool HasSelection() const { return m_selStart >= 0; }
  void ClearSelection() { m_selStart = m_selEnd = -1; }
  void ScrollAndRepaint();
  void Notify();
  // Caret x and line bottom within the text rectangle, for the given text laid out as shown.
  POINT CaretPos(const std::wstring& text);
  // Shift+Left / Shift+Right: the selection end at the caret moves to n.
  void ExtendSelection(int n);
  // The clipboard text for Copy and Cut: the selected characters or nothing.
  bool PutSelectionOnClipboard();
  bool IsDragging() const { return m_dragging; }
  bool FitsUnderLimit(const std::wstring& text) const;
  // Inserts at the caret, then cuts the text to the limit.
  void InsertAtCaret(const std::wstring& text);
  void SetFocusedFlag(bool focused) { m_focused = focused; }

 private:
  int m_selStart = -1;
  int m_selEnd = -1;
  int m_caret = 0;
  int m_limit = -1;
  std::wstring m_text;
  std::wstring m_placeholder;
  HFONT m_font = nullptr;
  bool m_border = false;
  unsigned m_borderColor = 0xff000000;
  float m_cornerSize = 0;
  int m_fontSize = 12;
  bool m_dragging = false;
  int m_scroll = 0;
  bool m_centred = false;
  bool m_focused = false;
  bool m_password = false;
  bool m_editable = true;
  UIDelegate<> m_enter;
  UIDelegate<> m_change;
  UIRefPtr<UIMenu> m_menu;
};

// The plain edit: black text, a steady caret, Ctrl tracked by its own key events.
class UIEdit : public UILineEdit {
 public:
  UIEdit(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);
  void OnKeyDown(UINT key) override;
  void OnKeyUp(UINT key) override;
  void OnKillFocus() override;

 protected:
  bool IsCtrlHeld() const override { return m_ctrlHeld; }

 private:
  bool m_ctrlHeld = false;
};

// The edit of dialogs and panels: a text colour, a blinking caret and a length-limit tip.
class UIEditEx : public UILineEdit {
 public:
  UIEditEx(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);
  void SetFocus() override;
  void Destroy() override;
  void OnLButtonDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave() override;
  bool OnTimer(UINT_PTR id) override;

  void SetHideText(bool hide) { Change(m_hideText, hide); }
  void SetTextColor(unsigned color) { Change(m_textColor, color); }
  // Hovering shows how many characters the limit leaves.
  void SetHoverTip(bool on) { m_hoverTip = on; }
  bool IsCaretRunning() const { return m_caretRunning; }
  void SetCaretRunning(bool running) { m_caretRunning = running; }
  bool GetCaretPhase() const { return m_caretPhase; }
  UIAirTip* GetTip() const { return m_tip.get(); }

 protected:
  unsigned UnselectedTextColor() const override { return m_textColor; }
  unsigned CaretColor() const override { return m_caretPhase ? 0xff000000 : 0xffffffff; }
  bool IsCtrlHeld() const override;
  bool HidesText() const override { return m_hideText; }

 protected:
  void SetCaretPhase(bool phase) { m_caretPhase = phase; }

 private:
  void StartBlink();

  bool m_hideText = false;
  unsigned m_textColor = 0xff000000;
  bool m_caretRunning = false;
  bool m_caretPhase = false;
  bool m_hoverTip = false;
  UIRefPtr<UIAirTip> m_tip;
};

// The chat window's input: the dialog edit with a caret its owner may keep blinking whether or
// not the edit has the focus, and no placeholder.
class UIEditEx2 : public UIEditEx {
 public:
  UIEditEx2(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);
  void SetFocus() override { UIView::SetFocus(); }
  void OnLButtonDown(int x, int y) override;
  void OnMouseLeave() override;
  bool OnTimer(UINT_PTR id) override;

  // On: the caret shows and blinks every 500 ms on its own timer, focused or not.
  void SetAlwaysOnCaret(bool on);
  bool IsAlwaysOnCaret() const { return m_alwaysOnCaret; }

 protected:
  bool ShowsPlaceholder() const override { return false; }
  bool ShowsCaret() const override { return IsFocused() || m_alwaysOnCaret; }

 private:
  bool m_alwaysOnCaret = false;
};
