#pragma once
// Small pop-up windows that list lines of text: the context menu, the notification-area menu
// with icons, and the tool tip that hides by itself. They share one item model, one measure,
// one hit test and one placement; the window is made at the first show and only hidden after.
#include <ui/frame.h>

#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {
class Font;
}

struct UIMenuItem {
  std::wstring text;
  int id = 0;
  bool separator = false;
  Gdiplus::Image* icon = nullptr;  // owned by the menu
};

// Timer of the pop-ups: the menus' focus check, the tip's hiding.
constexpr UINT_PTR kPopupTimerId = 1000;

// Makes the pop-up's window at its first showing (holding the frame while it exists), then moves,
// shows and focuses it; false when the window cannot be made. activeBefore: set to the window that
// was active until then (kept while the pop-up is open already). takesKeys false: a tip, shown
// without the activation and never given the focus, so typing goes on where it went.
bool OpenPopupWindow(UIFrame& popup, const RECT& r, HWND& activeBefore, bool takesKeys = true);
// Hides the pop-up. A pop-up has no owner to take the activation it leaves: the window that was
// active before it opened takes it back, so the keys go where they went before the pop-up.
void HidePopupWindow(UIFrame& popup, HWND activeBefore);

class UIMenu : public UIFrame {
 public:
  UIMenu();
  ~UIMenu() override;

  void AddItem(const std::wstring& text, int id);
  // Shows the menu at a screen point and waits for the choice: the chosen id, or -1 when the menu
  // closed without one.
  static int TrackPopup(UIMenu* menu, int x, int y);
  // The screen rectangle the window takes for a point: to the left of and above the point where
  // it would not fit the work area.
  virtual RECT PlacePopup(int x, int y);
  // The item under a y of the view, or -1; separators are never hit.
  int ItemAt(int y) const;

  void Destroy() override;
  LRESULT NcHitTest(int screenX, int screenY) override { return HTCLIENT; }
  bool IsCaptionAt(int x, int y) override { return false; }
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonUp(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave() override;
  bool OnTimer(UINT_PTR id) override;

  const std::vector<UIMenuItem>& GetItems() const { return m_items; }
  bool IsShown() const { return m_shown; }
  int GetHoverIndex() const { return m_hoverIndex; }
  int GetItemHeight() const { return m_itemHeight; }
  void SetItemHeight(int height) { Change(m_itemHeight, height); }
  int GetTextIndent() const { return m_textIndent; }
  void SetTextIndent(int indent) { Change(m_textIndent, indent); }

 protected:
  // How each kind looks.
  struct Look {
    unsigned background;
    float corner;
    bool hover;
    int separatorStart;
  };
  virtual Look GetLook() const { return {0xffffffff, 8, true, 0}; }
  // Whether the pop-up holds the keys while it is shown.
  virtual bool TakesKeys() const { return true; }
  virtual void PaintBackground(UICanvas& canvas, const Look& look);
  // Places, creates when needed, shows the window (focused when it takes the keys), then starts
  // the popup timer.
  void ShowPopup(int x, int y, UINT timerMilliseconds);
  void ClosePopup();
  virtual void FreeItems();
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  std::vector<UIMenuItem>& Items() { return m_items; }

  std::unique_ptr<Gdiplus::Font> m_font;

 private:
  int m_textIndent = 30;
  int m_itemHeight = 26;
  bool m_shown = false;
  int m_chosenId = -1;
  std::vector<UIMenuItem> m_items;
  int m_hoverIndex = -1;
  HWND m_activeBefore = nullptr;  // the window active before the pop-up opened
};

// The notification-area menu: items with icons, separators, a light-blue icon column.
class UIPopMenu : public UIMenu {
 public:
  UIPopMenu();
  ~UIPopMenu() override;

  void AddItem(const std::wstring& text, int id, Gdiplus::Image* icon);
  void AddSeparator();
  void RemoveAll();

 protected:
  Look GetLook() const override { return {0xfff2f7fd, 4, true, 32}; }
  void PaintBackground(UICanvas& canvas, const Look& look) override;
  void FreeItems() override { RemoveAll(); }
};

// A tool tip of one or more lines; it hides 3000 ms after it was shown, or at a click. It never
// takes the keys: a tip that shows up under the pointer while the user types loses no key.
class UIAirTip : public UIMenu {
 public:
  void AddText(const std::wstring& text);
  void SetText(const std::wstring& text);
  void ShowAt(int x, int y);
  void Hide() override;

 protected:
  Look GetLook() const override { return {0xffffffff, 8, false, 0}; }
  bool TakesKeys() const override { return false; }
  bool OnTimer(UINT_PTR id) override;
};
