#pragma once
// The bar across the top of the console's main view: a title strip with the logo and the title,
// a row of picture tabs that switch pages, dot marks on tabs and a badge with the number of
// unanswered calls. Everywhere but over a tab it is the window's caption.
#include <string>
#include <vector>

#include <ui/delegate.h>
#include <ui/view.h>

class UITopTab : public UIView {
 public:
  struct Tab {
    int key = 0;
    std::wstring text;
    int imageCell = 0;
    int dot = 0;
  };
  // The hover index while the pointer is over the title strip.
  static constexpr int kHoverTitle = 1000;

  UITopTab(const UIRefPtr<UIView>& parent, int id, const std::wstring& titleSuffix);
  ~UITopTab() override;

  void AddTab(int key, const std::wstring& text, int dot);
  void RemoveAllTabs();
  // Selects the first tab with the key and clears its dot; calls nothing, repaints nothing.
  void SelectTab(int key);
  void SetBadgeCount(int count);

  void Destroy() override;
  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnLButtonDown(int x, int y) override;
  void OnLButtonUp(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave() override;
  void OnSetCursor(int x, int y) override;
  bool IsCaptionAt(int x, int y) override;

  const std::vector<Tab>& GetTabs() const { return m_tabs; }
  // Marks the first tab with the key.
  void SetTabDot(int key, int dot);
  int GetSelected() const { return m_selected; }
  int GetHover() const { return m_hover; }
  std::wstring GetTitle() const { return m_title; }
  int GetBadgeCount() const { return m_badgeCount; }
  int GetTabWidth() const { return m_tabWidth; }
  int GetTabTop() const { return m_tabTop; }
  int GetFontSize() const { return m_fontSize; }
  void SetTabChangedDelegate(const UIDelegate<int>& changed) { m_tabChanged = changed; }
  // The bar owns the pictures; the ones they replace are deleted.
  void SetTabImages(Gdiplus::Image* normal, Gdiplus::Image* hover, Gdiplus::Image* selected);
  void SetBadgeImage(Gdiplus::Image* badge);
  void SetHoverTabImage(Gdiplus::Image* hover);

 protected:
  // A variant of the bar may paint its title, logo and badge its own way.
  std::wstring m_title;
  Gdiplus::Image* m_logo = nullptr;
  Gdiplus::Image* m_badgeBackground = nullptr;
  Gdiplus::Image* m_hoverTabs = nullptr;
  int m_tabWidth;
  int m_fontSize;
  int m_badgeCount = 0;

 private:
  void DeleteImages();
  bool IsOverTitle(int y) const { return y <= m_tabTop; }
  // The index of the tab under the point, -1 over the title strip or beyond the last tab.
  int TabAt(int x, int y) const;
  void PaintTitle(UICanvas& canvas);
  void PaintTab(UICanvas& canvas, int index);
  void PaintBadge(UICanvas& canvas);

  std::vector<Tab> m_tabs;
  UIDelegate<int> m_tabChanged;
  int m_tabTop;
  // Each a strip of three 160 x 40 cells: monitor, call, broadcast.
  Gdiplus::Image* m_normalTabs = nullptr;
  Gdiplus::Image* m_selectedTabs = nullptr;
  Gdiplus::Image* m_dot = nullptr;
  Gdiplus::Image* m_background = nullptr;
  bool m_pressed = false;
  int m_selected = 0;
  int m_hover = -1;
};
