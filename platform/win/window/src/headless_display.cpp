// The display of tests and servers: windows exist in memory only.
#include "display_backend.h"

#include <mutex>

using namespace win::detail;

namespace {

// Answers for a screen that is nothing but two rectangles kept in memory. The setters at the end
// replace them and the display's methods return copies, all under one lock, so a reader on another
// thread gets a whole rectangle.
std::mutex g_screenLock;
RECT g_screen{0, 0, 1920, 1080};
RECT g_workArea{0, 0, 1920, 1040};

class HeadlessDisplay : public Display {
 public:
  win::DisplayKind Kind() const override { return win::DisplayKind::Headless; }
  RECT ScreenRect() override {
    std::lock_guard<std::mutex> hold(g_screenLock);
    return g_screen;
  }
  RECT WorkArea() override {
    std::lock_guard<std::mutex> hold(g_screenLock);
    return g_workArea;
  }
};

}  // namespace

namespace win::detail {

std::unique_ptr<Display> CreateHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

}  // namespace win::detail

namespace win {

// The work area is held separately and stays as it was.
void SetScreenSize(int width, int height) {
  std::lock_guard<std::mutex> hold(g_screenLock);
  g_screen = RECT{0, 0, width, height};
}

void SetWorkArea(const RECT& area) {
  std::lock_guard<std::mutex> hold(g_screenLock);
  g_workArea = area;
}

}  // namespace win
