// The demo program on a real X display (a private Xvfb, GTK display) against the same window
// rendered headless: the screen must show the very pixels the frame presented.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gdiplus/image.h>
#include <merix/testing/x_server.h>

#include "demo_render.h"
#include "demo_views.h"

// Last: Xlib's macros (Status, None...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

// A child process, stopped and reaped with its owner.
class Child {
 public:
  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (const std::string& e : extraEnv) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    return posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0;
  }
  // The exit code once the process has ended, else -1.
  int Ended() {
    if (pid_ <= 0) return -1;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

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
  // A missing Xvfb is a set-up error (.ci/packages), not a reason to skip.
  merix_testing::XServer server;
  ASSERT_TRUE(server.Start("1280x800x24")) << merix_testing::XServer::kProgram << " did not start";
  const std::string name = server.Name();

  Child program;
  ASSERT_TRUE(program.Start({DEMO_PROGRAM, "--seconds", "60"}, {"DISPLAY=" + name, "TOLVANE_DISPLAY=gtk"}));
  Display* display = XOpenDisplay(name.c_str());
  ASSERT_NE(display, nullptr);

  // The title bar's colour at a known point tells that the window is up and painted.
  const int titleX = demo::kDemoX + 400, titleY = demo::kDemoY + 4;
  Screen screen;
  bool shown = false;
  for (int i = 0; i < 200 && !shown; ++i) {  // up to 20 s
    const int code = program.Ended();
    if (code != -1) XCloseDisplay(display);
    ASSERT_EQ(code, -1) << "the demo ended early (77: it found no GTK display)";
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
