// The two slide-in alerts at the bottom-right of the screen: "当前有 N 人在呼叫网管." and
// "当前有 N 人在逃费.". A plain window of its own class, drawn from skin bitmap 137, with a close
// box and the link "立即查看详情" that asks the main frame to show the matching page.
// User-interface thread only.
#pragma once

#include <win/gdi.h>
#include <win/window.h>

#include <memory>
#include <string>

class UICanvas;
namespace Gdiplus {
class Font;
}

enum class TrayAlertKind { Evasion, Calls };

class TrayAlertWnd {
 public:
  struct Item {
    std::wstring text;
    RECT rect{};
  };
  static constexpr int kWidth = 180, kHeight = 100;
  static constexpr UINT_PTR kSlideInTimer = 10, kSlideOutTimer = 11, kSlideOutDelayTimer = 12;

  explicit TrayAlertWnd(TrayAlertKind kind) : m_kind(kind) {}
  ~TrayAlertWnd();

  // Set up before Create: the skin bitmap (the alert does not own it; one for this alert alone, as
  // the alert selects it into a DC of its own), the title icon, the owner that gets the click
  // message, the number of items (a different number clears dismissed).
  void SetUp(HBITMAP skin, HICON titleIcon, HWND owner, int itemCount);
  bool Create();
  void Destroy();

  void SetText(const std::wstring& text);
  void UpdateText(const std::wstring& text);
  void Redraw();
  void Dismiss();

  HWND Window() const { return m_hwnd; }
  HWND ToolTip() const { return m_tooltip; }
  bool IsHidden() const { return m_hidden; }
  bool IsDismissed() const { return m_dismissed; }
  void ClearDismissed() { m_dismissed = false; }
  int LastCount() const { return m_lastCount; }
  void SetLastCount(int count) { m_lastCount = count; }
  int Level() const { return m_level; }
  void SetLevel(int level) { m_level = level; }
  int SlideOffset() const { return m_offset; }
  bool IsDragged() const { return m_dragged; }
  const std::wstring& CountText() const { return m_items[2].text; }
  // Where the line's three parts ("当前有", the count, the words after it) stand at the last paint.
  RECT PartRect(int part) const { return m_items[1 + part].rect; }

 private:
  static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT HandleOwn(UINT msg, WPARAM wParam, LPARAM lParam);
  void LayOut();
  void FitCountLine(UICanvas& canvas, const Gdiplus::Font* font);
  void Render();
  void Present();
  void OnTimer(UINT_PTR id);
  void OnMouseMove(int x, int y);
  void OnLButtonDown(int x, int y);
  void ShowLinkTip();
  void StartSlideIn();
  void HideNow();
  int ItemAt(int x, int y) const;

  TrayAlertKind m_kind;
  HWND m_hwnd = nullptr;
  HWND m_owner = nullptr;
  HWND m_tooltip = nullptr;  // owned by the alert's window: destroyed with it
  HBITMAP m_skin = nullptr;
  HDC m_skinDc = nullptr;
  HICON m_titleIcon = nullptr;
  HICON m_trayIcon = nullptr;
  std::unique_ptr<UICanvas> m_backBuffer;
  Item m_items[5];
  int m_itemCount = 0;
  int m_hover = -1;
  bool m_tracking = false;
  bool m_pointerSeen = false;
  bool m_hidden = true;
  bool m_dismissed = false;
  bool m_dragged = false;  // moved by the user since it was last hidden
  int m_level = 1;
  int m_lastCount = 0;
  int m_offset = 0;
};

// The two alerts of the console, alive for the whole run.
TrayAlertWnd& CallTrayAlert();
TrayAlertWnd& EvasionTrayAlert();

// A page's count in its alert: coming in, above the other alert while that one holds the corner,
// else in the corner; on screen, where it stands. Slid in when the count changed, or unchanged and
// not dismissed, while the main window is shown or minimised; otherwise only remembered. The text
// is updated in place in every case.
void ShowCountInAlert(TrayAlertWnd& alert, const TrayAlertWnd& other, int count, HWND mainWindow);
