#pragma once
// Views: rectangles in a tree below a frame window, painted into the frame's canvas and fed
// with the frame's mouse, keyboard and timer events. User-interface thread only.
#include <string>
#include <utility>
#include <vector>

#include <win/rect.h>
#include <win/types.h>

#include <ui/reference_obj.h>

namespace Gdiplus {
class Image;
}
class UICanvas;
class UIFrame;
class UIView;

// x, y, width, height.
struct UIRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const UIRect&) const = default;
};

// Distances to the parent's edges and fixed sizes; -1 leaves one unset.
struct UIAnchors {
  int left = -1, top = -1, right = -1, bottom = -1, width = -1, height = -1;
};

// The services of the frame at the root of a view's tree.
class UIFrameInterface {
 public:
  virtual ~UIFrameInterface() = default;
  virtual void SetFocusView(UIView* view) = 0;
  virtual UIRefPtr<UIView> GetFocusView() = 0;
  virtual bool SetTimer(UIView* view, UINT_PTR id, UINT milliseconds) = 0;
  virtual bool KillViewTimers(UIView* view) = 0;
  virtual bool KillTimer(UINT_PTR id) = 0;
  // Timers are the view's own: another view's timer of the same id is left running.
  virtual bool KillTimer(UIView* view, UINT_PTR id) { return KillTimer(id); }
  virtual Gdiplus::Image* GetBackgroundImage() = 0;
  virtual void SetBackgroundImage(Gdiplus::Image* image) = 0;  // owns it; deletes the previous one
  virtual void ClientToView(POINT* point, UIView* view) = 0;
  virtual void InvalidateView(UIView* view) = 0;
  virtual RECT GetClientRect() = 0;
  virtual HWND GetHWND() = 0;
};

class UIView : public ReferenceObj {
 public:
  UIView(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);
  UIView(const UIRefPtr<UIView>& parent, int id);
  ~UIView() override;

  void Destroy() override;
  virtual bool IsFrame() { return false; }
  virtual void OnCreated() {}
  virtual void SetVisible(bool visible);
  virtual void Hide();
  virtual void SetEnabled(bool enabled);
  virtual void SetClip(bool clip) { m_clip = clip; }
  virtual bool SetTimer(UINT_PTR id, UINT milliseconds);
  virtual bool KillTimer(UINT_PTR id);
  virtual void SetFocus();
  virtual HWND GetHWND();
  virtual UIFrameInterface* GetFrameInterface() { return nullptr; }
  virtual UIFrame* GetFrame() { return nullptr; }
  virtual void SetAnchors(int left, int top, int right, int bottom, int width, int height);
  virtual void Layout();
  virtual void OnPrePaint(UICanvas& canvas) {}
  virtual void OnPaint(UICanvas& canvas) {}
  virtual void OnPostPaint(UICanvas& canvas) {}
  virtual void OnLButtonDown(int x, int y) {}
  virtual void OnLButtonUp(int x, int y) {}
  virtual void OnLButtonDblClk(int x, int y) {}
  virtual void OnRButtonDown(int x, int y) {}
  virtual void OnRButtonUp(int x, int y) {}
  virtual void OnMouseMove(int x, int y) {}
  virtual void OnMouseEnter() {}
  virtual void OnMouseLeave() {}
  // steps = minus the wheel delta / 120: positive when the wheel turns towards the user.
  virtual void OnMouseWheel(int x, int y, float steps) {}
  virtual void OnSetCursor(int x, int y);
  virtual void OnKeyDown(UINT virtualKey) {}
  virtual void OnKeyUp(UINT virtualKey) {}
  virtual void OnSetFocus() {}
  virtual void OnKillFocus() {}
  virtual void OnChar(const std::wstring& text) {}
  virtual void OnImeChar(const std::wstring& text) {}
  virtual void OnImeComposition() {}
  // True makes the point a handle that moves the window.
  virtual bool IsCaptionAt(int x, int y) { return false; }
  // False makes the frame kill the timer.
  virtual bool OnTimer(UINT_PTR id) { return true; }
  virtual void Invalidate();
  virtual void SetImePosition(int x, int y);
  virtual void DrawFrameBackground(UICanvas& canvas);

  // Stores the rectangle and lays the children out; the same values change nothing.
  void SetRect(int x, int y, int width, int height);
  int GetX() const { return m_x; }
  int GetY() const { return m_y; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  UIRect GetRect() const { return {m_x, m_y, m_width, m_height}; }
  int GetId() const { return m_id; }
  bool IsVisible() const { return m_visible; }
  bool IsEnabled() const { return m_enabled; }
  bool IsClipped() const { return m_clip; }
  const std::vector<UIRefPtr<UIView>>& GetChildren() const { return m_children; }
  UIAnchors GetAnchors() const {
    return {m_anchorLeft, m_anchorTop, m_anchorRight, m_anchorBottom, m_anchorWidth, m_anchorHeight};
  }
  UIRefPtr<UIView> GetParent() const { return m_parent; }
  void RemoveFromParent();
  UIRefPtr<UIView> HitTest(int x, int y);
  bool IsEnabledWithParents() const;
  bool IsEnabledAndVisible() const;
  bool IsVisibleWithParents() const;
  UIRect GetRectInRoot() const;
  UIRect GetRectInWindow() const;
  UIRect GetScreenRect();
  UIFrame* FindFrame();
  UIFrameInterface* FindFrameInterface();
  // OnCreated to every view below this one, parents before children.
  void DeliverCreated();

  // Makes a child of this view: the children list holds it from its birth, the answer is the
  // caller's own reference.
  template <class T, class... Args>
  UIRefPtr<T> Add(Args&&... args) {
    return UIRefPtr<T>(new T(UIRefPtr<UIView>(this), std::forward<Args>(args)...));
  }

 protected:
  // The frame's view part, which has no parent.
  UIView() = default;
  // Stores a value that changes the view's look, repainting only when it differs.
  template <class T>
  void Change(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }

 private:
  UIView* Root();

  int m_x = 0, m_y = 0, m_width = 0, m_height = 0;
  int m_id = 0;
  bool m_visible = true;
  bool m_enabled = true;
  bool m_clip = false;
  std::vector<UIRefPtr<UIView>> m_children;
  UIRefPtr<UIView> m_parent;
  int m_anchorLeft = -1, m_anchorTop = -1, m_anchorRight = -1, m_anchorBottom = -1;
  int m_anchorWidth = -1, m_anchorHeight = -1;
};

// Default text colours of controls.
constexpr unsigned kUITextColor = 0xff000000;
constexpr unsigned kUIDisabledTextColor = 0xff858585;
