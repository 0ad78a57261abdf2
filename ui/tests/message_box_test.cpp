/*
 * Checks the message box: its return values, size, place and painting, and calls made from a
 * worker thread or while another box is open. On the thread that shows it, ShowMessageBox blocks
 * until the box closes, so the tests give During a function that runs inside the box's loop, pumps
 * so that the box is up, looks at it and closes it. What it saw is carried out in captured locals,
 * because the box is gone when the checks run.
 */
#include <ui/message_box.h>

#include <functional>
#include <string>
#include <thread>

#include <gdiplus/image.h>
#include <ui/fonts.h>
#include <win/display.h>
#include <win/gdi.h>

#include "frame_fixture.h"

namespace {

// Measures the message in a font of the same size as the box is expected to use, so the expected
// sizes follow the machine's fonts. The font must live until the measuring is done and is deleted
// here.
UIRect MessageBlock(const std::wstring& message, int maxWidth, int x, int y, int height, int flags) {
  UICanvas scratch(1, 1);
  HFONT font = CreateUIGdiFont(-12);
  const UIRect r = scratch.MeasureTextBlock(font, message, x, y, maxWidth, height, flags);
  ::DeleteObject(font);
  return r;
}

class MessageBox : public FrameTest {
 protected:
  // The box in front, its screen rectangle and its picture, read from inside the modal loop.
  static HWND Box() { return ::GetForegroundWindow(); }
  static RECT BoxRect() {
    // If no window is in front, the call below fails and the rectangle stays all zero.
    RECT r{};
    ::GetWindowRect(Box(), &r);
    return r;
  }
  static void ClickScreen(int x, int y) {
    win::InjectMouseMove(x, y);
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
  }
  // Clicks the middle of a lone OK button, 12 rows below its top. That top is taken as 102
  // whatever the message's height, and the wrapped message relies on this too.
  static void ClickOk() {
    const RECT r = BoxRect();
    ClickScreen((r.left + r.right) / 2, r.top + 102 + 12);
  }
};

TEST_F(MessageBox, OkGivesZeroAndTheCloseButtonMinusOne) {
  struct Case {
    bool close;
    int want;
  } cases[] = {{false, 0}, {true, -1}};
  for (const Case& c : cases) {
    During([&] {
      FrameTest::Pump();
      const RECT r = BoxRect();
      if (c.close)
        ClickScreen(r.right - 8 - 8, r.top + 7 + 8);
      else
        ClickOk();
    });
    EXPECT_EQ(ShowMessageBox(nullptr, L"Title", L"Hello", nullptr), c.want);
    EXPECT_EQ(FindWindowW(nullptr, L"Title"), nullptr) << "the box is gone after the call";
  }
}

TEST_F(MessageBox, OnlyOkConfirms) {
  // Both ways end the loop without a button, and both must count as a refusal, since callers take
  // 0 as consent. The close message is posted, so the box's own loop handles it.
  struct Case {
    const char* how;
    std::function<void()> close;
  } cases[] = {
      {"close message (Alt+F4)", [] { ::PostMessageW(Box(), WM_CLOSE, 0, 0); }},
      {"hidden from outside", [] { ::ShowWindow(Box(), SW_HIDE); }},
  };
  for (const Case& c : cases) {
    During([&] {
      FrameTest::Pump();
      c.close();
    });
    EXPECT_EQ(ShowMessageBox(nullptr, L"Delete", L"Delete everything?", nullptr, kMessageBoxOkCancel), -1) << c.how;
  }
}

TEST_F(MessageBox, TwoButtonStyleCentresOkAndCancelSideBySide) {
  struct Case {
    bool cancel;
    int want;
  } cases[] = {{false, 0}, {true, -1}};
  for (const Case& c : cases) {
    win::Image shot;
    RECT r{};
    During([&] {
      FrameTest::Pump();
      r = BoxRect();
      shot = win::GetPresentedImage(Box());
      // Two buttons of 76 with a gap of 20 make 172. In a box 300 wide, OK starts at 64 and Cancel
      // 96 further on, at 160; adding 38 gives the middle of either button.
      const int w = r.right - r.left, left = (w - 2 * 76 - 20) / 2;
      ClickScreen(r.left + left + (c.cancel ? 96 : 0) + 38, r.top + 102 + 12);
    });
    EXPECT_EQ(ShowMessageBox(nullptr, L"Confirm", L"Clear the history?", nullptr, kMessageBoxOkCancel), c.want);
    const int w = r.right - r.left, left = (w - 2 * 76 - 20) / 2;
    EXPECT_EQ(shot.At(left + 38, 102 + 2), 0xff4791d2u) << "OK keeps the blue face";
    EXPECT_EQ(shot.At(left + 96 + 38, 102 + 2), 0xffffffffu) << "Cancel is white";
    // Ten pixels past OK's right edge is the middle of the gap.
    EXPECT_EQ(shot.At(left + 76 + 10, 102 + 2), 0xfff2f7fdu) << "the gap shows the body";
  }
}

TEST_F(MessageBox, AWorkerCallShowsTheBoxOnTheOwnersThread) {
  frame = MakeFrame(400, 300);
  const HWND owner = frame->m_hWnd;
  int fromWorker = 0;
  bool windowOnWorker = true;
  std::thread worker([&] {
    fromWorker = ShowMessageBox(owner, L"Worker", L"from a reply handler", new Gdiplus::Bitmap(4, 4));
    windowOnWorker = FindWindowW(nullptr, L"Worker") != nullptr;
  });
  // This thread owns the frame and pumps no messages while it waits, so a worker call that waited
  // for the box to close would hang here.
  worker.join();
  EXPECT_EQ(fromWorker, -1) << "a worker gets no confirmation";
  EXPECT_FALSE(windowOnWorker);
  DWORD boxThread = 0;
  During([&] {
    FrameTest::Pump();
    boxThread = ::GetWindowThreadProcessId(FindWindowW(nullptr, L"Worker"), nullptr);
    ClickOk();
  });
  // The worker's request is handled only now: this pump shows the box on this thread and gets past
  // it once the function above has clicked OK.
  Pump();
  EXPECT_EQ(boxThread, ::GetCurrentThreadId()) << "shown by the owner's thread";
  EXPECT_EQ(FindWindowW(nullptr, L"Worker"), nullptr);
}

TEST_F(MessageBox, ASecondBoxWhileOneIsOpenReturnsAtOnce) {
  int second = 0;
  HWND seen = nullptr;
  During([&] {
    FrameTest::Pump();
    seen = Box();
    // This call is made from inside the first box's loop. It must come back at once, or the first
    // box would never get its click.
    second = ShowMessageBox(nullptr, L"Again", L"second", new Gdiplus::Bitmap(4, 4));
    EXPECT_EQ(FindWindowW(nullptr, L"Again"), nullptr) << "nothing shown";
    ClickOk();
  });
  EXPECT_EQ(ShowMessageBox(nullptr, L"First", L"first", nullptr), 0);
  EXPECT_EQ(second, -1);
  EXPECT_NE(seen, nullptr);
  // A further box shows that the block ends with the first one.
  During([] {
    FrameTest::Pump();
    ClickOk();
  });
  EXPECT_EQ(ShowMessageBox(nullptr, L"Third", L"after the first closed", nullptr), 0) << "open again";
}

TEST_F(MessageBox, SizedToTheMessageAndCentredOnTheOwnerOrTheDesktop) {
  frame = MakeFrame(800, 600);
  const std::wstring shortText = L"One short line", longText(200, L'w');
  // The text may be 420 wide at most; with the 140 added around it, that gives the 560 limit
  // checked below.
  const UIRect one = MessageBlock(shortText, 420, 0, 0, 240, 0);
  const UIRect wrapped = MessageBlock(longText, 420, 0, 0, 240, 0);
  // If the long text did not wrap, its row would not test the growing height.
  ASSERT_GT(wrapped.height, one.height) << "the long text wraps";
  RECT desktop{};
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  struct Case {
    bool owned;
    std::wstring text;
    UIRect block;
  } cases[] = {{true, shortText, one}, {false, shortText, one}, {true, longText, wrapped}};
  for (const Case& c : cases) {
    RECT got{};
    During([&] {
      FrameTest::Pump();
      got = BoxRect();
      ClickOk();
    });
    ShowMessageBox(c.owned ? frame->m_hWnd : nullptr, L"Size", c.text, nullptr);
    const int w = c.block.width + 140, h = c.block.height + 120;
    EXPECT_EQ(got.right - got.left, w);
    EXPECT_EQ(got.bottom - got.top, h);
    EXPECT_LE(got.right - got.left, 560);
    // The frame stands at (100, 100) with 800 by 600. A box 300 wide would start at 100 + (800 -
    // 300) / 2 = 350.
    const RECT ref = c.owned ? RECT{100, 100, 900, 700} : desktop;
    EXPECT_EQ(got.left, ref.left + (ref.right - ref.left - w) / 2);
    EXPECT_EQ(got.top, ref.top + (ref.bottom - ref.top - h) / 2);
  }
}

TEST_F(MessageBox, PaintsTitleBodyRuleButtonAndIconLeftOfTheMessage) {
  auto* icon = new Gdiplus::Bitmap(10, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) icon->SetPixel(x, y, Gdiplus::Color(0xffff0000));
  const std::wstring text = L"Something went wrong";
  win::Image shot;
  During([&] {
    FrameTest::Pump();
    shot = win::GetPresentedImage(Box());
    ClickOk();
  });
  ShowMessageBox(nullptr, L"Warn", text, icon);
  ASSERT_FALSE(shot.Empty());
  const int cw = shot.width, ch = shot.height;
  EXPECT_EQ(shot.At(cw - 40, 3), 0xff4791d2u) << "title bar";
  EXPECT_EQ(shot.At(5, 50), 0xfff2f7fdu) << "body";
  EXPECT_EQ(shot.At(5, ch - 40), 0xffd1d4d7u) << "rule above the button";
  EXPECT_EQ(shot.At(0, ch / 2), 0xff4791d2u) << "border";
  // The button reaches 38 to either side of the middle, so this point is 8 pixels inside its left
  // edge and 2 rows below its top, away from the caption.
  EXPECT_EQ(shot.At(cw / 2 - 30, 104), 0xff4791d2u) << "OK button at y 102";
  const UIRect block = MessageBlock(text, cw - 140, 70, 40, ch - 100, kTextCenter | kTextVCenter);
  // The icon is 10 wide and ends 20 left of the text, centred on its height. With a text block at
  // x 120, y 60 and 16 high, the icon starts at (90, 63).
  const int iconX = block.x - 10 - 20, iconY = block.y + (block.height - 10) / 2;
  EXPECT_EQ(shot.At(iconX, iconY), 0xffff0000u) << "icon's top-left";
  EXPECT_EQ(shot.At(iconX + 9, iconY + 9), 0xffff0000u) << "its right edge 20 px left of the message";
  // One pixel past the icon's right edge the body shows again, so the icon is not stretched.
  EXPECT_EQ(shot.At(iconX + 10, iconY + 5), 0xfff2f7fdu);
}

}  // namespace
