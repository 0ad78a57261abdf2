// The demo program on a real X display (a private Xvfb, GTK display) against the same window
// rendered headless: the screen must show the very pixels the frame presented.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <unistd.h>

#include <gdiplus/image.h>

#include "demo_render.h"
#include "demo_views.h"
#include "x_session.h"

#include <merix/testing/x_server.h>

// Last: Xlib's macros (Status, None...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

struct Screen {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

Screen Grab(Display* display) {
  Screen s;
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return s;
  s.width = attributes.width;
  s.height = attributes.height;
  s.rgb.resize(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.rgb[static_cast<size_t>(y) * s.width + x] = XGetPixel(image, x, y) & 0xffffff;
  XDestroyImage(image);
  return s;
}

void SaveScreen(const Screen& screen, const std::string& path) {
  Gdiplus::Bitmap bitmap(screen.width, screen.height);
  for (int y = 0; y < screen.height; ++y)
    for (int x = 0; x < screen.width; ++x) bitmap.SetPixel(x, y, Gdiplus::Color(0xff000000 | screen.At(x, y)));
  bitmap.SavePng(path);
}

TEST(DemoOnScreen, TheXDisplayShowsWhatTheFramePresentedHeadless) {
  ASSERT_EQ(access(merix_testing::XServer::kProgram, X_OK), 0) << "Xvfb is part of the build's packages";
  merix_testing::XServer server;
  ASSERT_TRUE(server.Start("1280x800x24")) << "the private X server did not start";
  const std::string& name = server.Name();

  demo::Child program;
  ASSERT_TRUE(program.Start({DEMO_PROGRAM, "--seconds", "60"}, {"DISPLAY=" + name, "TOLVANE_DISPLAY=gtk"}));
  Display* display = XOpenDisplay(name.c_str());
  ASSERT_NE(display, nullptr);

  // The title bar's colour at a known point tells that the window is up and painted.
  const int titleX = demo::kDemoX + 400, titleY = demo::kDemoY + 4;
  Screen screen;
  bool shown = false;
  for (int i = 0; i < 200 && !shown; ++i) {  // up to 20 s
    const int code = program.Ended();
    if (code == 77) {
      XCloseDisplay(display);
      GTEST_SKIP() << "the GTK display is not available";
    }
    ASSERT_EQ(code, -1) << "the demo ended early";
    screen = Grab(display);
    shown = screen.width > titleX && screen.At(titleX, titleY) == (demo::kTitleColor & 0xffffff);
    if (!shown) usleep(100 * 1000);
  }
  // One more grab a moment later, so the picture is complete.
  usleep(300 * 1000);
  screen = Grab(display);
  XCloseDisplay(display);
  SaveScreen(screen, demo::OutputPath("demo_screen.png"));
  ASSERT_TRUE(shown) << "the title bar never appeared at (" << titleX << ", " << titleY << ")";

  UIRefPtr<demo::DemoFrame> frame = demo::ShowDemoHeadless();
  ASSERT_TRUE(frame);
  const win::Image headless = win::GetPresentedImage(frame->m_hWnd);
  int differing = 0;
  for (int y = 0; y < headless.height; ++y)
    for (int x = 0; x < headless.width; ++x)
      differing += screen.At(demo::kDemoX + x, demo::kDemoY + y) != (headless.At(x, y) & 0xffffff);
  DestroyWindow(frame->m_hWnd);
  frame.Reset();
  EXPECT_EQ(differing, 0) << "of " << headless.width * headless.height << " pixels";
}

}  // namespace
