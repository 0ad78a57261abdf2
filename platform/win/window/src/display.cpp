// Choosing the display, and what every display keeps: each window's last picture.
#include "display_backend.h"
#include "window_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

using namespace win::detail;

namespace {

std::mutex g_choice;
std::unique_ptr<Display> g_display;

std::unique_ptr<Display> Choose() {
  const char* wanted = std::getenv("TOLVANE_DISPLAY");
  const bool gtk = wanted ? std::strcmp(wanted, "gtk") == 0 : std::getenv("DISPLAY") != nullptr;
  if (gtk) {
    if (auto d = CreateGtkDisplay()) return d;
    std::fprintf(stderr, "window layer: no X display could be opened, running headless\n");
  }
  return CreateHeadlessDisplay();
}

}  // namespace

namespace win::detail {

Display& TheDisplay() {
  std::lock_guard<std::mutex> hold(g_choice);
  if (!g_display) g_display = Choose();
  return *g_display;
}

}  // namespace win::detail

namespace win {

DisplayKind ActiveDisplay() { return TheDisplay().Kind(); }

bool UseDisplay(DisplayKind kind) {
  std::lock_guard<std::mutex> hold(g_choice);
  if (!g_display) g_display = kind == DisplayKind::Gtk ? CreateGtkDisplay() : CreateHeadlessDisplay();
  return g_display && g_display->Kind() == kind;
}

void CloseDisplay() {
  std::unique_ptr<Display> closing;
  {
    std::lock_guard<std::mutex> hold(g_choice);
    closing = std::exchange(g_display, CreateHeadlessDisplay());
  }
}

Image GetPresentedImage(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return {};
  std::lock_guard<std::mutex> hold(S().lock);
  return w->presented ? *w->presented : Image{};
}

uint64_t GetPresentCount(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  std::lock_guard<std::mutex> hold(S().lock);
  return w->presentCount;
}

}  // namespace win
