#pragma once
// The drop-down selector of the dialogs and panels: the current text on a read-only face button
// or in an editable edit, an arrow at the right end, and a pop-up list window that scrolls.
// Choosing a line copies its text into the combo and, when asked for, reports the line's value.
#include <memory>
#include <string>
#include <vector>

#include <ui/delegate.h>
#include <ui/edit.h>
#include <ui/frame.h>
#include <ui/image_button.h>
#include <ui/scroll_bar.h>

namespace Gdiplus {
class Font;
}

struct ComboxItem {
  std::wstring text;
  int value = 0;
};

// The list: a pop-up window of lines 26 pixels high that stays open while it has the focus or
// while the pointer is inside the keep-open area (the combo and the list).
class ComboxMenu : public UIFrame {
 public:
  ComboxMenu();
  ~ComboxMenu() override;

  // The value -1 takes the smallest value no item holds.
  void AddItem(int value, const std::wstring& text);
  // The first item whose text matches ignoring case, or null.
  const ComboxItem* FindItem(const std::wstring& text) const;
  void RemoveAll();
  void UpdateScrollRange();
  // Opens the list at (x, y), width wide; the keep-open area is (ax, ay, width, ah + the list's height).
  void Show(int x, int y, int ax, int ay, int width, int ah);
  // The list's screen rectangle for a point: to the left of and above it where it would not fit the work area.
  virtual RECT PlacePopup(int x, int y, int width);
  // The item under a y of the list, or -1 (above the top as well as past the last item).
  int ItemAt(int y) const;
  void Close();

  const std::vector<ComboxItem>& GetItems() const { return m_items; }
  bool IsShown() const { return m_shown; }
  int GetHoverIndex() const { return m_hoverIndex; }
  int GetItemHeight() const { return m_itemHeight; }
  int GetVisibleRows() const { return m_visibleRows; }
  void SetVisibleRows(int rows) { m_visibleRows = rows; }
  int GetSelectedValue() const { return m_selectedValue; }
  UIVScroll* GetScroll() const { return m_scroll.get(); }
  RECT GetKeepOpenArea() const { return m_keepOpen; }
  // Called with (value, text) after a choice; a default delegate unbinds it.
  void SetSelectionDelegate(const UIDelegate<int, std::wstring>& select) { m_select = select; }

  void Destroy() override;
  LRESULT NcHitTest(int screenX, int screenY) override { return HTCLIENT; }
  bool IsCaptionAt(int x, int y) override { return false; }
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonUp(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave() override;
  void OnMouseWheel(int x, int y, float steps) override;
  void OnKillFocus() override;
  bool OnTimer(UINT_PTR id) override;

 private:
  int ScrollPosition() const { return m_scroll ? m_scroll->GetPosition() : 0; }
  bool IsOverScrollBar() const;

  bool m_shown = false;
  int m_textX = 5;
  int m_itemHeight = 26;
  UIRefPtr<UIVScroll> m_scroll;
  int m_selectedValue = -1;
  int m_visibleRows = 3;
  std::vector<ComboxItem> m_items;
  int m_hoverIndex = -1;
  bool m_scrollHover = false;
  RECT m_keepOpen{};
  HWND m_activeBefore = nullptr;  // the window active before the list opened
  UIDelegate<int, std::wstring> m_select;
  std::unique_ptr<Gdiplus::Font> m_font;
};

class UICombox : public UIView {
 public:
  // The arrow stays the owner's; the list is made now and lives as long as the combo.
  UICombox(const UIRefPtr<UIView>& parent, int id, bool readOnly, Gdiplus::Image* arrow, const std::wstring& text,
           bool notify, int x, int y, int w, int h);
  ~UICombox() override;

  void SetText(const std::wstring& text);
  std::wstring GetText();
  // Opens the list below the combo (direction 1) or above it (0).
  void DropDown();
  void OnMenuSelect(int value, std::wstring text);

  ComboxMenu* GetList() const { return m_list.get(); }
  UIComboxButton* GetFace() const { return m_face.get(); }
  UIEditEx* GetEdit() const { return m_edit.get(); }
  bool IsDropped() const { return m_dropped; }
  bool IsPressed() const { return m_pressed; }
  void SetDirection(int direction) { m_direction = direction; }
  void SetBackgroundColor(unsigned color) { Change(m_background, color); }
  // Called with the chosen value when the combo was made to notify.
  void SetChangeDelegate(const UIDelegate<int>& change) { m_change = change; }

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;
  void OnPostPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;

 private:
  void DestroyList();

  UIRefPtr<ComboxMenu> m_list;
  UIRefPtr<UIComboxButton> m_face;
  UIRefPtr<UIEditEx> m_edit;
  UIDelegate<int> m_change;
  bool m_dropped = false;
  Gdiplus::Image* m_arrow = nullptr;
  bool m_pressed = false;
  int m_direction = 1;
  bool m_notify;
  std::wstring m_text;
  unsigned m_background = 0xff000000;
  bool m_readOnly;
};
