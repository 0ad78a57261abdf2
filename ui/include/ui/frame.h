#pragma once
// The toolkit's top-level window: a window that is at the same time the root view of its tree and
// the services every view below reaches. It paints the whole tree into its canvas and presents it
// (per-pixel alpha when layered), turns window messages into view events, moves by its background,
// resizes by its borders and keeps a drop-shadow window glued around itself.
#include <functional>
#include <map>
#include <memory>

#include <mfc/frame.h>
#include <ui/view.h>

class ModalInput;
class UICanvas;
class UIFrameShadow;

// Posted by a frame to itself.
constexpr UINT WM_UI_REDRAW = 2001;   // repaint what was asked for
constexpr UINT WM_UI_CREATED = 2002;  // the window exists: OnCreated to every view
constexpr UINT WM_UI_CALL = 2003;     // lParam: a std::function<void()>* to run and delete

// Runs the call later on the thread of the frame's window; false (the call dropped) when the
// window is gone.
bool PostToFrameThread(HWND frame, std::function<void()> call);

class UIFrame : public CFrameWnd, public UIView, public UIFrameInterface {
 public:
  // The view part holds a reference to itself until the window is gone.
  UIFrame();
  ~UIFrame() override;

  // Nonzero on success; the shadow window is made only when the frame's window exists. An owned
  // frame stays above its owner and goes with it.
  using CFrameWnd::Create;
  BOOL Create(int x, int y, int width, int height, const wchar_t* title, DWORD style, DWORD exStyle,
              HWND owner = nullptr);
  // Shows the window and pumps messages until it is hidden or destroyed (or WM_QUIT arrives).
  void RunModalLoop();
  // The same for a modal dialog or box: meanwhile its owner, or without one every other top-level
  // window of the thread, takes no input; it also ends, hidden, when its owner hides or goes.
  void RunModal();

  virtual void SetLayered(bool on);
  virtual void SetResizable(bool on) { m_resizable = on; }
  virtual void SendToBottom();
  virtual void SetZOrderLock(bool on) { m_zOrderLock = on; }
  virtual LRESULT NcHitTest(int screenX, int screenY);
  virtual LRESULT BorderHitTest(int x, int y);
  // Paints what was asked for since the last repaint, or everything when nothing was.
  virtual void Redraw();
  // Asks for a repaint of the whole window.
  void InvalidateAll();

  // The view part.
  void Destroy() override;
  bool IsFrame() override { return true; }
  bool KillTimer(UINT_PTR id) override;
  HWND GetHWND() override { return m_hWnd; }
  UIFrameInterface* GetFrameInterface() override { return this; }
  UIFrame* GetFrame() override { return this; }
  bool IsCaptionAt(int x, int y) override { return true; }
  // Names both bases have: for code that holds the frame itself, the view's.
  using UIView::GetParent;
  using UIView::Invalidate;
  using UIView::SetFocus;
  using UIView::SetTimer;

  // The services of the frame.
  void SetFocusView(UIView* view) override;
  UIRefPtr<UIView> GetFocusView() override { return m_focusView; }
  bool SetTimer(UIView* view, UINT_PTR id, UINT milliseconds) override;
  bool KillViewTimers(UIView* view) override;
  Gdiplus::Image* GetBackgroundImage() override { return m_backgroundImage; }
  void SetBackgroundImage(Gdiplus::Image* image) override;
  void ClientToView(POINT* point, UIView* view) override;
  void InvalidateView(UIView* view) override;
  RECT GetClientRect() override { return RECT{0, 0, GetWidth(), GetHeight()}; }

  bool KillTimer(UIView* view, UINT_PTR id) override;

  bool IsResizable() const { return m_resizable; }
  bool IsZOrderLocked() const { return m_zOrderLock; }
  // The smallest size a border drag leaves.
  void SetMinSize(int width, int height) {
    m_minWidth = width;
    m_minHeight = height;
  }
  // Heights of the title strip and the button strip at the bottom, for the dialogs laid out inside.
  int GetTitleBarHeight() const { return m_titleBarHeight; }
  void SetTitleBarHeight(int height);
  int GetBottomBarHeight() const { return m_bottomBarHeight; }
  void SetBottomBarHeight(int height);

  // What the frame tracks, for the views and dialogs built on it.
  UIRefPtr<UIView> GetHoverView() const { return m_hoverView; }
  UIRefPtr<UIView> GetCapturedView() const { return m_capturedView; }
  UIRefPtr<UIView> GetSavedFocusView() const { return m_savedFocusView; }
  bool IsResizing() const { return m_resizing; }
  UIRect GetDirtyRect() const { return m_dirty; }
  UICanvas* GetCanvas() const { return m_canvas.get(); }
  UIFrameShadow* GetShadow() const { return m_shadow.get(); }
  bool HasTimer(UIView* view, UINT_PTR id) const;
  size_t GetTimerCount() const { return m_timers.size(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

  // Window messages. A subclass that handles one of these too calls the frame's handler first.
  afx_msg int OnCreate(LPCREATESTRUCT create);
  afx_msg void OnNcCalcSize(BOOL calcValidRects, NCCALCSIZE_PARAMS* params);
  afx_msg void OnSize(UINT kind, int width, int height);
  afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
  afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
  afx_msg BOOL OnEraseBkgnd(CDC* dc) { return TRUE; }
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnPaint();
  afx_msg LRESULT OnNcHitTest(CPoint screen);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitCode, UINT message);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint screen);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnSetFocus(CWnd* previous);
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg void OnClose();
  // Messages whose framework handler names the view part uses for its own events.
  afx_msg LRESULT OnMouseLeaveMessage(WPARAM, LPARAM);
  afx_msg LRESULT OnTimerMessage(WPARAM id, LPARAM);
  afx_msg LRESULT OnImeCharMessage(WPARAM ch, LPARAM);
  afx_msg LRESULT OnImeCompositionMessage(WPARAM, LPARAM);
  afx_msg LRESULT OnRedrawMessage(WPARAM, LPARAM);
  afx_msg LRESULT OnCreatedMessage(WPARAM, LPARAM);
  afx_msg LRESULT OnCallMessage(WPARAM, LPARAM call);

  // The frame's view part takes the view events of these names.
  using UIView::OnChar;
  using UIView::OnKeyDown;
  using UIView::OnKeyUp;
  using UIView::OnKillFocus;
  using UIView::OnLButtonDblClk;
  using UIView::OnLButtonDown;
  using UIView::OnLButtonUp;
  using UIView::OnMouseMove;
  using UIView::OnMouseWheel;
  using UIView::OnPaint;
  using UIView::OnRButtonDown;
  using UIView::OnRButtonUp;
  using UIView::OnSetCursor;
  using UIView::OnSetFocus;

  DECLARE_MESSAGE_MAP()

 private:
  // A window timer per view and id: two views may use the same id in one frame.
  struct ViewTimer {
    UIRefPtr<UIView> view;
    UINT_PTR id = 0;
    UINT milliseconds = 0;
  };

  void PumpWhileShown(const ModalInput* below);
  void GlueShadow();
  UINT_PTR WindowTimerOf(UIView* view, UINT_PTR id) const;
  void KillWindowTimer(UINT_PTR windowId);
  void StartWaitingTimers();
  void OnImeResult();
  // A press goes to the view under the point (which may capture the pointer), a release to the
  // captured view or else the focus view.
  void PressView(POINT point, bool capture, void (UIView::*handler)(int, int));
  void ReleaseView(POINT point, void (UIView::*handler)(int, int));
  void DragBorder();
  // The view under a client point, climbed to the first one that is enabled and visible.
  UIRefPtr<UIView> HitAndClimb(POINT client);
  POINT InView(POINT client, UIView* view);
  void LeaveHover();
  void PaintView(UIView* view, const UIRect& area, bool everything);
  void PostRedraw();

  UIRefPtr<UIView> m_hoverView;
  UIRefPtr<UIView> m_capturedView;
  UIRefPtr<UIView> m_focusView;
  UIRefPtr<UIView> m_savedFocusView;
  bool m_resizable = false;
  bool m_resizing = false;
  LRESULT m_borderCode = HTCLIENT;
  POINT m_pressPoint{};
  UIRect m_pressRect;
  int m_minWidth = 640, m_minHeight = 480;
  int m_titleBarHeight = 22, m_bottomBarHeight = 40;
  bool m_zOrderLock = false;
  Gdiplus::Image* m_backgroundImage = nullptr;
  std::unique_ptr<UICanvas> m_canvas;
  UIRect m_dirty;           // joined requests, in window coordinates
  bool m_paintAll = false;  // the whole window waits for a repaint
  bool m_redrawPosted = false;
  bool m_painting = false;
  UIRefPtr<UIFrameShadow> m_shadow;
  std::map<UINT_PTR, ViewTimer> m_timers;  // by window timer id
  UINT_PTR m_nextTimerId = 1;
};
