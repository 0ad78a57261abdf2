/*
 * Builds small trees of views and checks how they are laid out, hit-tested, invalidated and torn
 * down, and how a delegate calls its bound method. A child made by its parent's Add keeps a
 * reference to that parent, so the two hold each other until Destroy parts them; the tests that
 * build such a tree therefore call Destroy themselves. FakeFrame serves as the root where repaint
 * requests and focus have to be observed, and Tracked logs to a shared event list where the order
 * of teardown matters.
 */
#include <gtest/gtest.h>
#include <ui/delegate.h>
#include <ui/view.h>

#include <string>
#include <vector>

#include "fake_frame.h"

namespace {

UIRefPtr<UIView> Root(int w, int h) { return UIRefPtr<UIView>(new UIView(nullptr, 0, 0, 0, w, h)); }

}  // namespace

// Here -1 leaves a side or size unset. With left and right both 10 the width becomes 200 - 10 - 10
// = 180, unless a width of 50 is given, which wins over the right side. Right alone keeps the
// width and puts x at 200 - 5 - 30 = 165.
TEST(ViewLayout, AnchorsPlaceTheViewInItsParent) {
  struct Case {
    int left, top, right, bottom, width, height;
    int x0, w0;
    UIRect expected;
  } cases[] = {
      {10, -1, 10, -1, -1, -1, 0, 0, {10, 0, 180, 20}}, {10, -1, 10, -1, 50, -1, 0, 0, {10, 0, 50, 20}},
      {-1, -1, 5, -1, -1, -1, 0, 30, {165, 0, 30, 20}}, {-1, -1, -1, -1, -1, -1, 7, 30, {7, 0, 30, 20}},
      {-1, 4, -1, 6, -1, -1, 0, 30, {0, 4, 30, 90}},
  };
  for (const Case& c : cases) {
    UIRefPtr<UIView> root = Root(200, 100);
    UIRefPtr<UIView> v(root->Add<UIView>(1, c.x0, 0, c.w0, 20));
    v->SetAnchors(c.left, c.top, c.right, c.bottom, c.width, c.height);
    EXPECT_EQ((UIRect{v->GetX(), v->GetY(), v->GetWidth(), v->GetHeight()}), c.expected) << c.left << "/" << c.right;
    root->Destroy();
  }
}

TEST(ViewLayout, SetRectWithTheSameValuesLeavesChildrenAlone) {
  UIRefPtr<UIView> root = Root(200, 100);
  UIRefPtr<UIView> child(root->Add<UIView>(1, 0, 0, 10, 10));
  child->SetAnchors(-1, -1, 5, -1, -1, -1);
  ASSERT_EQ(child->GetX(), 185);
  child->SetRect(0, 0, 10, 10);  // moved off its anchors: only a real change of the root lays it out again
  root->SetRect(0, 0, 200, 100);
  EXPECT_EQ(child->GetX(), 0);
  root->SetRect(0, 0, 400, 100);
  EXPECT_EQ(child->GetX(), 385);
  root->Destroy();
}

TEST(ViewHitTest, DisabledViewsLetThePointFallThroughAndLaterSiblingsWin) {
  UIRefPtr<UIView> root = Root(200, 100);
  UIRefPtr<UIView> panel(root->Add<UIView>(1, 10, 10, 100, 50));
  UIRefPtr<UIView> button(panel->Add<UIView>(2, 5, 5, 20, 10));
  button->SetEnabled(false);
  // The point is inside the button, which covers 15 to 35 by 15 to 25 in the root, so without the
  // disabling it would be the button's.
  EXPECT_EQ(root->HitTest(20, 20), panel);

  UIRefPtr<UIView> first(root->Add<UIView>(3, 120, 10, 50, 50));
  UIRefPtr<UIView> second(root->Add<UIView>(4, 130, 20, 50, 50));
  EXPECT_EQ(root->HitTest(140, 30), second);
  EXPECT_EQ(root->HitTest(125, 15), first);

  EXPECT_EQ(root->HitTest(200, 50), nullptr);  // x = width is outside
  EXPECT_EQ(root->HitTest(50, 100), nullptr);
  panel->SetVisible(false);
  EXPECT_EQ(root->HitTest(20, 20), root);
  root->Destroy();
}

TEST(ViewFrame, InvalidationGoesToTheFrameOnlyOnChange) {
  UIRefPtr<FakeFrame> frame(new FakeFrame);
  UIRefPtr<UIView> v(frame->Add<UIView>(1, 0, 0, 10, 10));
  v->SetVisible(true);
  v->SetEnabled(true);
  EXPECT_EQ(frame->invalidations, 0);
  v->SetVisible(false);
  v->SetEnabled(false);
  // The view is already hidden, so this adds no third invalidation.
  v->Hide();
  EXPECT_EQ(frame->invalidations, 2);
  v->SetFocus();
  EXPECT_EQ(frame->focus, v);
  frame->focus.Reset();
  frame->Destroy();
}

TEST(ViewFrame, ADetachedViewHasNoWindowAndInvalidatesNothing) {
  UIRefPtr<FakeFrame> frame(new FakeFrame);
  UIRefPtr<UIView> control(frame->Add<UIView>(1, 0, 0, 10, 10));
  frame->Destroy();
  EXPECT_EQ(control->GetParent(), nullptr);
  EXPECT_EQ(control->GetHWND(), nullptr);
  EXPECT_FALSE(control->SetTimer(1, 10));
  control->Invalidate();
  EXPECT_EQ(frame->invalidations, 0);
  // The test's own pointer is the one reference left, since the frame's list has let go of the
  // view.
  EXPECT_EQ(control->GetRefCount(), 1);
}

namespace {

std::vector<std::string> g_events;

class Tracked : public UIView {
 public:
  Tracked(const UIRefPtr<UIView>& parent, std::string name) : UIView(parent, 0), m_name(std::move(name)) {}
  ~Tracked() override { g_events.push_back("delete " + m_name); }
  void Destroy() override {
    // Logged before the base call, which destroys the children, so a parent's entry comes ahead of
    // theirs.
    g_events.push_back("destroy " + m_name);
    UIView::Destroy();
  }

 private:
  std::string m_name;
};

}  // namespace

TEST(ViewLifetime, DestroyTearsTheTreeApartAndTheLastReleaseDestroysBeforeDeleting) {
  g_events.clear();
  UIRefPtr<UIView> root(new Tracked(nullptr, "root"));
  root->Add<Tracked>("child");        // held by the root's list alone
  EXPECT_EQ(root->GetRefCount(), 2);  // the pointer and the child's parent reference
  root->Destroy();
  // The child's own Destroy, then the one its last Release runs before deleting it.
  EXPECT_EQ(g_events, (std::vector<std::string>{"destroy root", "destroy child", "destroy child", "delete child"}));
  EXPECT_EQ(root->GetRefCount(), 1);
  g_events.clear();
  // The last Release runs Destroy again on a view already torn down, so Destroy has to bear a
  // second call.
  root.Reset();
  EXPECT_EQ(g_events, (std::vector<std::string>{"destroy root", "delete root"}));
}

TEST(ViewLifetime, ReleasingAnUnretainedObjectLeavesIt) {
  // On the stack and never retained, its count starts at 0 and Release takes it to -1; a delete
  // there would hit memory that did not come from new.
  UIView v(nullptr, 0);
  EXPECT_EQ(v.Release(), -1);
  EXPECT_EQ(v.GetRefCount(), -1);
}

TEST(ViewLifetime, GetRectInRootSumsTheAncestors) {
  UIRefPtr<UIView> root(new UIView(nullptr, 0, 3, 4, 200, 100));
  UIRefPtr<UIView> a(root->Add<UIView>(1, 10, 20, 50, 50));
  UIRefPtr<UIView> b(a->Add<UIView>(2, 1, 2, 5, 6));
  // x is 3 + 10 + 1 = 14 and y is 4 + 20 + 2 = 26, so the root's own offset counts too.
  EXPECT_EQ(b->GetRectInRoot(), (UIRect{14, 26, 5, 6}));
  EXPECT_TRUE(b->IsEnabledAndVisible());
  a->SetEnabled(false);
  EXPECT_FALSE(b->IsEnabledWithParents());
  root->Destroy();
}

TEST(ViewDelegate, BoundDelegatesCallTheirContextWithCopies) {
  struct Owner {
    int id = 0;
    std::wstring text;
    void OnClick(int i, std::wstring t) {
      id = i;
      text = std::move(t);
    }
  } owner;
  UIDelegate<int, std::wstring> none;
  EXPECT_FALSE(none.IsBound());
  UIDelegate<int, std::wstring> click(&owner, &Owner::OnClick);
  ASSERT_TRUE(click.IsBound());
  click.InvokeIdText(7, L"呼叫");
  EXPECT_EQ(owner.id, 7);
  EXPECT_EQ(owner.text, L"呼叫");
}
