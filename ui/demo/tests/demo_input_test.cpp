// The demo program on a private X server driven by synthetic input (XTest), as a person would:
// open the page of controls, pick a line of the voice combo box and type into an edit. The demo
// reports each event on its standard output.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "demo_render.h"
#include "demo_views.h"
#include "x_session.h"

#include <merix/testing/x_server.h>

// Last: Xlib's macros (Status, None...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int kWaitMs = 20000;
constexpr char kScreen[] = "1280x800x24";

class DemoInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(merix_testing::XServer::kProgram, X_OK), 0) << "Xvfb is part of the build's packages";
    ASSERT_TRUE(server.Start(kScreen)) << "the private X server did not start";
    display = server.Name();
    x = XOpenDisplay(display.c_str());
    ASSERT_NE(x, nullptr);
    int event, error, major, minor;
    ASSERT_TRUE(XTestQueryExtension(x, &event, &error, &major, &minor));
    ASSERT_TRUE(program.Start({DEMO_PROGRAM, "--seconds", "60", "--log"},
                              {"DISPLAY=" + display, "TOLVANE_DISPLAY=gtk", "GTK_IM_MODULE=gtk-im-context-simple"},
                              true));
  }
  void TearDown() override {
    if (x) XCloseDisplay(x);
  }

  // Until the screen shows the colour at a point of the demo frame (0xRRGGBB), for a bounded time.
  bool WaitForColour(int frameX, int frameY, unsigned long rgb) {
    for (int i = 0; i < kWaitMs / 50; ++i) {
      if (program.Ended() >= 0) return false;
      XImage* image =
          XGetImage(x, DefaultRootWindow(x), demo::kDemoX + frameX, demo::kDemoY + frameY, 1, 1, AllPlanes, ZPixmap);
      const unsigned long pixel = image ? XGetPixel(image, 0, 0) & 0xffffff : 0;
      if (image) XDestroyImage(image);
      if (pixel == rgb) return true;
      usleep(50 * 1000);
    }
    return false;
  }
  // A click at a point of the demo frame.
  void Click(int frameX, int frameY) {
    XTestFakeMotionEvent(x, -1, demo::kDemoX + frameX, demo::kDemoY + frameY, CurrentTime);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
  }
  // The top-level X window under a point of the demo frame.
  Window TopLevelAt(int frameX, int frameY) {
    const Window root = DefaultRootWindow(x);
    Window child = 0;
    int tx, ty;
    XTranslateCoordinates(x, root, root, demo::kDemoX + frameX, demo::kDemoY + frameY, &tx, &ty, &child);
    return child;
  }
  bool Holds(Window ancestor, Window w) {
    for (int depth = 0; w && w != PointerRoot && depth < 16; ++depth) {
      if (w == ancestor) return true;
      Window root, parent, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(x, w, &root, &parent, &children, &count)) return false;
      if (children) XFree(children);
      w = parent;
    }
    return false;
  }
  // Keys go to the X focus window: wait until a click has moved the focus into the window.
  bool WaitForFocus(Window window) {
    for (int i = 0; i < kWaitMs / 50; ++i) {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(x, &focus, &revert);
      if (Holds(window, focus)) return true;
      usleep(50 * 1000);
    }
    return false;
  }
  void Type(const std::string& ascii) {
    for (char c : ascii) {
      const KeyCode code = XKeysymToKeycode(x, static_cast<KeySym>(c));
      XTestFakeKeyEvent(x, code, True, CurrentTime);
      XTestFakeKeyEvent(x, code, False, CurrentTime);
      XFlush(x);
      usleep(20 * 1000);
    }
  }

  merix_testing::XServer server;
  demo::Child program;
  std::string display;
  Display* x = nullptr;
};

TEST_F(DemoInput, PicksAComboLineAndTypesIntoAnEdit) {
  ASSERT_TRUE(WaitForColour(400, 4, demo::kTitleColor & 0xffffff)) << "the title bar never appeared";
  const UIRect entry = demo::kControlsEntry;
  Click(entry.x + entry.width / 2, entry.y + entry.height / 2);
  ASSERT_TRUE(program.WaitForLine("page 5", kWaitMs)) << program.Output();

  // A click right of the text puts the caret at its end; the keys come through the input path.
  // Typing comes before the list: the X focus leaving a hidden list window may still be in flight.
  const UIRect edit = demo::kDemoEdit;
  Click(edit.x + edit.width - 6, edit.y + edit.height / 2);
  ASSERT_TRUE(WaitForFocus(TopLevelAt(edit.x, edit.y))) << "the click never gave the demo window the focus";
  ASSERT_TRUE(program.WaitForLine("focus edit", kWaitMs)) << "the click never reached the edit: " << program.Output();
  Type("ab12");
  EXPECT_TRUE(program.WaitForLine("edit 三楼 吸烟区ab12", kWaitMs)) << program.Output();

  // The list opens below the combo; its third line is the third voice.
  const UIRect combo = demo::kDemoCombo;
  Click(combo.x + combo.width / 2, combo.y + combo.height / 2);
  ASSERT_TRUE(WaitForColour(combo.x, combo.y + combo.height, 0x2a89cc)) << "the list's outline never appeared";
  Click(combo.x + 40, combo.y + combo.height + 2 * 26 + 13);
  EXPECT_TRUE(program.WaitForLine("combo 女声 小琪", kWaitMs)) << program.Output();
  EXPECT_EQ(program.Ended(), -1) << "still running";
}

}  // namespace
