/*
 * Implements the base of a view tree: linking, layout, hit testing, coordinates and repaint
 * requests. Parent and child hold counted references to each other, so a linked view stays alive
 * until Destroy or RemoveFromParent breaks the cycle. Timers, focus, repainting and the window
 * handle are reached by climbing to the root; when that is no frame, these calls do nothing or
 * report failure. Positions are relative to the parent, and sizes flow downwards through Layout.
 */
#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/view.h>
#include <win/imm.h>
#include <win/input.h>
#include <win/window.h>

UIView::UIView(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height)
    : m_x(x), m_y(y), m_width(width), m_height(height), m_id(id) {
  if (parent) {
    m_parent = parent;
    // The extra reference spans push_back, so a temporary pointer made from this cannot take the
    // count to zero during construction. After Release the parent's list keeps the view alive.
    Retain();
    parent->m_children.push_back(this);
    Release();
    if (GetHWND()) Invalidate();  // a view added to a tree on the screen
  }
}

UIView::UIView(const UIRefPtr<UIView>& parent, int id) : UIView(parent, id, 0, 0, 0, 0) {}

UIView::~UIView() = default;

UIView* UIView::Root() {
  UIView* v = this;
  while (v->m_parent) v = v->m_parent.get();
  return v;
}

UIFrame* UIView::FindFrame() {
  UIView* root = Root();
  return root->IsFrame() ? root->GetFrame() : nullptr;
}

UIFrameInterface* UIView::FindFrameInterface() {
  UIView* root = Root();
  return root->IsFrame() ? root->GetFrameInterface() : nullptr;
}

// Timers go first, while the frame can still be reached through the parents. The loop runs over a
// copy because each child erases itself from m_children, and the copy keeps a child alive until
// its own Destroy has returned.
void UIView::Destroy() {
  if (UIFrameInterface* frame = FindFrameInterface()) frame->KillViewTimers(this);
  std::vector<UIRefPtr<UIView>> children = m_children;
  for (const UIRefPtr<UIView>& child : children) child->Destroy();
  RemoveFromParent();
}

// The parent field is cleared and the list entry taken out before either reference is
// dropped, so a release that ends a view's life never finds it still half-linked.
void UIView::RemoveFromParent() {
  // Must come before m_parent is moved out, since Invalidate finds the frame through it.
  if (m_parent && m_visible && GetHWND()) Invalidate();  // the place it leaves
  UIRefPtr<UIView> parent = std::move(m_parent);
  if (!parent) return;
  auto& siblings = parent->m_children;
  for (auto it = siblings.begin(); it != siblings.end(); ++it) {
    if (it->get() == this) {
      UIRefPtr<UIView> self = std::move(*it);
      siblings.erase(it);
      return;  // `self` and `parent` drop their references here, the list's one first
    }
  }
}

void UIView::SetVisible(bool visible) {
  if (m_visible == visible) return;
  // The parent's area while it holds the view's tree: the parts that stick out of it as well.
  UIView* area = m_parent ? m_parent.get() : this;
  // Hiding asks for the repaint before the flag changes and showing asks after it, so both
  // requests are made while the view counts as visible.
  if (!visible) area->Invalidate();
  m_visible = visible;
  if (visible) area->Invalidate();
}

void UIView::Hide() { SetVisible(false); }

void UIView::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  Invalidate();
}

bool UIView::SetTimer(UINT_PTR id, UINT milliseconds) {
  UIFrameInterface* frame = FindFrameInterface();
  return frame && frame->SetTimer(this, id, milliseconds);
}

bool UIView::KillTimer(UINT_PTR id) {
  UIFrameInterface* frame = FindFrameInterface();
  return frame && frame->KillTimer(this, id);
}

void UIView::SetFocus() {
  if (UIFrameInterface* frame = FindFrameInterface()) frame->SetFocusView(this);
}

HWND UIView::GetHWND() {
  UIFrameInterface* frame = FindFrameInterface();
  return frame ? frame->GetHWND() : nullptr;
}

void UIView::SetAnchors(int left, int top, int right, int bottom, int width, int height) {
  m_anchorLeft = left;
  m_anchorTop = top;
  m_anchorRight = right;
  m_anchorBottom = bottom;
  m_anchorWidth = width;
  m_anchorHeight = height;
  Layout();
}

namespace {

// One axis of the anchor layout: the position and the far edge.
void Place(int nearAnchor, int farAnchor, int sizeAnchor, int parentSize, int& pos, int& size) {
  int end;
  // A negative anchor means unset. In a parent of 200, near 10 and far 20 stretch the view from 10
  // to 180; adding a size of 50 overrides the far edge and ends it at 60. With only far 20, a view
  // of size 30 moves to 150.
  if (nearAnchor >= 0) {
    pos = nearAnchor;
    end = farAnchor >= 0 ? parentSize - farAnchor : pos + size;
  } else if (farAnchor >= 0) {
    end = parentSize - farAnchor;
    pos = end - size;
  } else {
    end = pos + size;
  }
  if (sizeAnchor >= 0) end = pos + sizeAnchor;
  size = end - pos;
}

}  // namespace

void UIView::Layout() {
  if (m_parent) {
    // The new rectangle is built in copies so that the first Invalidate below still sees the old
    // one. A root has no parent to measure against and keeps its rectangle.
    int x = m_x, y = m_y, width = m_width, height = m_height;
    Place(m_anchorLeft, m_anchorRight, m_anchorWidth, m_parent->m_width, x, width);
    Place(m_anchorTop, m_anchorBottom, m_anchorHeight, m_parent->m_height, y, height);
    if (x != m_x || y != m_y || width != m_width || height != m_height) {
      // Where the view was and where it goes are both repainted.
      const bool shown = GetHWND() != nullptr;
      if (shown) Invalidate();
      m_x = x;
      m_y = y;
      m_width = width;
      m_height = height;
      if (shown) Invalidate();
    }
  }
  for (const UIRefPtr<UIView>& child : m_children) child->Layout();
}

// Leaves the anchors alone, so the next Layout puts an anchored edge back where its anchor says.
void UIView::SetRect(int x, int y, int width, int height) {
  if (x == m_x && y == m_y && width == m_width && height == m_height) return;
  const bool shown = GetHWND() != nullptr;
  if (shown) Invalidate();  // where it was
  m_x = x;
  m_y = y;
  m_width = width;
  m_height = height;
  for (const UIRefPtr<UIView>& child : m_children) child->Layout();
  if (shown) Invalidate();
}

void UIView::OnSetCursor(int, int) { ::SetCursor(LoadCursorW(nullptr, IDC_ARROW)); }

void UIView::Invalidate() {
  if (UIFrameInterface* frame = FindFrameInterface()) frame->InvalidateView(this);
}

// Children are asked last to first, so the later added one wins where siblings overlap. A width of
// 40 accepts x 0 to 39, and a child's part outside its parent is not hit. A disabled view gives no
// hit itself, but its enabled children still can.
UIRefPtr<UIView> UIView::HitTest(int x, int y) {
  if (!m_visible || x < 0 || x >= m_width || y < 0 || y >= m_height) return {};
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
    UIView* child = it->get();
    if (UIRefPtr<UIView> hit = child->HitTest(x - child->m_x, y - child->m_y)) return hit;
  }
  return m_enabled ? UIRefPtr<UIView>(this) : UIRefPtr<UIView>();
}

bool UIView::IsEnabledWithParents() const {
  for (const UIView* v = this; v; v = v->m_parent.get())
    if (!v->m_enabled) return false;
  return true;
}

bool UIView::IsVisibleWithParents() const {
  for (const UIView* v = this; v; v = v->m_parent.get())
    if (!v->m_visible) return false;
  return true;
}

bool UIView::IsEnabledAndVisible() const { return IsEnabledWithParents() && IsVisibleWithParents(); }

UIRect UIView::GetRectInRoot() const {
  UIRect r{0, 0, m_width, m_height};
  for (const UIView* v = this; v; v = v->m_parent.get()) {
    r.x += v->m_x;
    r.y += v->m_y;
  }
  return r;
}

// A frame's client area covers its whole window, so window and root coordinates agree.
UIRect UIView::GetRectInWindow() const { return GetRectInRoot(); }

UIRect UIView::GetScreenRect() {
  UIRect r = GetRectInRoot();
  RECT window;
  if (HWND hwnd = GetHWND(); hwnd && ::GetWindowRect(hwnd, &window)) {
    r.x += window.left;
    r.y += window.top;
  }
  return r;
}

void UIView::SetImePosition(int x, int y) {
  HWND hwnd = GetHWND();
  if (!hwnd || !::IsWindow(hwnd)) return;
  HIMC imc = ImmGetContext(hwnd);
  UIRect r = GetRectInRoot();
  COMPOSITIONFORM form{};
  form.dwStyle = CFS_POINT;
  // Turns view coordinates into the window's: a view at (100, 40) with x 5 and y 3 gives (105,
  // 43).
  form.ptCurrentPos = POINT{r.x + x, r.y + y};
  ImmSetCompositionWindow(imc, &form);
  ImmReleaseContext(hwnd, imc);
}

void UIView::DrawFrameBackground(UICanvas& canvas) {
  UIFrameInterface* frame = FindFrameInterface();
  Gdiplus::Image* image = frame ? frame->GetBackgroundImage() : nullptr;
  if (!image) return;
  RECT client = frame->GetClientRect();
  const double W = client.right - client.left, H = client.bottom - client.top;
  if (W <= 0 || H <= 0) return;
  const UIRect r = GetRectInRoot();
  const double iw = image->GetWidth(), ih = image->GetHeight();
  canvas.Save();
  canvas.SetAntiAlias(true);
  // Cuts out the part of the image that lies behind this view, scaled from client area to image.
  // With a client area of 800 by 600 and an image of 1600 by 1200, a view of 100 by 75 at (200,
  // 150) takes 200 by 150 from (400, 300).
  canvas.DrawImage(0, 0, r.width, r.height, static_cast<int>(r.x / W * iw), static_cast<int>(r.y / H * ih),
                   static_cast<int>(r.width / W * iw), static_cast<int>(r.height / H * ih), image);
  canvas.Restore();
}

// Tells parents before their children, but not this view itself. The copy lets OnCreated add or
// remove siblings without upsetting the loop; siblings added that way are not visited by it.
void UIView::DeliverCreated() {
  std::vector<UIRefPtr<UIView>> children = m_children;
  for (const UIRefPtr<UIView>& child : children) {
    child->OnCreated();
    child->DeliverCreated();
  }
}
