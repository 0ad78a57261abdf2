// A repaint of what changed leaves the same picture as a repaint of everything, and paints no
// view outside the change.
#include <ui/edit.h>
#include <ui/talk_list.h>
#include <win/clock.h>
#include <win/display.h>

#include <functional>
#include <sstream>
#include <string>

#include "control_pixels.h"
#include "frame_fixture.h"

namespace {

class CountedView : public ProbeView {
 public:
  using ProbeView::ProbeView;
  void OnPaint(UICanvas& canvas) override {
    ++paints;
    ProbeView::OnPaint(canvas);
  }
  int paints = 0;
};

// Where two pictures first differ, empty when they are the same.
std::string FirstDifference(const win::Image& a, const win::Image& b) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y)) {
        std::ostringstream out;
        out << "at " << x << "," << y << ": " << std::hex << a.At(x, y) << " against " << b.At(x, y);
        return out.str();
      }
  return {};
}

struct Change {
  const char* name;
  std::function<void()> apply;
};

class PartialRepaint : public FrameTest {
 protected:
  // A frame with overlapping views, a view that sticks out of its parent, a conversation list and
  // an edit; a layered frame's background is half transparent.
  void Build(bool layered) {
    frame = MakeFrame(400, 300, layered);
    frame->background = layered ? 0x80404040 : 0xff404040;
    panel = frame->Add<CountedView>(1, 10, 10, 150, 100);
    panel->color = 0xff0000ff;
    over = panel->Add<CountedView>(2, 100, 40, 120, 40);  // sticks out to the right
    over->color = 0x80ff0000;
    far = frame->Add<CountedView>(3, 300, 10, 80, 80);
    far->color = 0xff00ff00;
    list = frame->Add<UIListExForTalk>(4, 10, 130, 250, 150);
    list->AddColumn(L"", 30, 1);
    list->AddColumn(L"", 190, 0);
    list->AddColumn(L"", 30, 1);
    list->SetRowHeight(60);
    Gdiplus::Image* left[10];
    Gdiplus::Image* right[10];
    for (int i = 0; i < 10; ++i) {
      left[i] = SolidStrip(10, 10, {0xffffcc00});
      right[i] = SolidStrip(10, 10, {0xff00ccff});
    }
    list->SetBubbleImages(true, left);
    list->SetBubbleImages(false, right);
    list->SetAvatarImages(SolidStrip(20, 20, {0xff008000}), SolidStrip(20, 20, {0xff800000}));
    list->SetTimeImage(SolidStrip(60, 16, {0xffcc00cc}));
    for (int i = 0; i < 8; ++i)
      list->AddRow(0, 0, 1, i % 2, L"10:0" + std::to_wstring(i), {L"", L"row " + std::to_wstring(i), L""});
    edit = frame->Add<UIEdit>(5, 280, 200, 100, 30);
    edit->SetText(L"abc");
    frame->InvalidateAll();
    Pump();
  }

  void TearDown() override {
    if (edit) edit->Destroy();
    if (list) list->Destroy();
    edit.Reset();
    list.Reset();
    panel.Reset();
    over.Reset();
    far.Reset();
    FrameTest::TearDown();
  }

  // Applies each change, lets the frame repaint what it asked for, and compares that picture
  // with a repaint of everything.
  void Check(const std::vector<Change>& changes) {
    for (const Change& change : changes) {
      SCOPED_TRACE(change.name);
      const int farPaints = far->paints;
      change.apply();
      Pump();
      const win::Image partial = win::GetPresentedImage(frame->m_hWnd);
      EXPECT_EQ(far->paints, farPaints) << "a view away from the change is not painted";
      frame->InvalidateAll();
      Pump();
      EXPECT_EQ(FirstDifference(partial, win::GetPresentedImage(frame->m_hWnd)), "");
    }
  }

  std::vector<Change> Changes() {
    return {
        {"one view", [&] { panel->color = 0xffff00ff, panel->Invalidate(); }},
        {"overlapping views", [&] { over->color = 0xc000ff00, over->Invalidate(); }},
        {"a view moved", [&] { over->SetRect(20, 60, 60, 30); }},
        {"a view hidden", [&] { over->SetVisible(false); }},
        {"a view shown", [&] { over->SetVisible(true); }},
        {"a scrolled list",
         [&] {
           MoveTo(100, 200);
           win::InjectMouseWheel(120);
         }},
        {"the caret",
         [&] {
           frame->SetFocusView(edit.get());
           Pump();
           ClockAdvance(500);
         }},
        {"the caret blinks", [&] { ClockAdvance(500); }},
    };
  }

  UIRefPtr<CountedView> panel, over, far;
  UIRefPtr<UIListExForTalk> list;
  UIRefPtr<UIEdit> edit;
};

TEST_F(PartialRepaint, AnOpaqueFrameShowsWhatARepaintOfEverythingShows) {
  Build(false);
  Check(Changes());
}

TEST_F(PartialRepaint, ALayeredFrameShowsWhatARepaintOfEverythingShows) {
  Build(true);
  Check(Changes());
}

TEST_F(PartialRepaint, AMoveAloneRepaintsNothingANewSizeEverything) {
  Build(true);
  // A move changes no pixel: nothing is painted again.
  const int farPaints = far->paints;
  SetWindowPos(frame->m_hWnd, nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(far->paints, farPaints);
  SetWindowPos(frame->m_hWnd, nullptr, 0, 0, 420, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_GT(far->paints, farPaints) << "a new size paints everything";
}

}  // namespace
