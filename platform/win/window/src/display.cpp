// Choosing the display, and what every display keeps: each window's last picture.
#include "display_backend.h"
#include "gtk_process.h"
#include "window_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <utility>

using namespace win::detail;

namespace {

// Picks the one display of the process and gives access to the last picture each window presented.
// The choice is made on first use, begun ahead on another thread by PrepareDisplay, or forced by
// UseDisplay; g_choice guards both the display and the pending choice. CloseDisplay swaps in a
// headless display, so later calls still have one to talk to.
std::mutex g_choice;
std::unique_ptr<Display> g_display;                // under g_choice
std::future<std::unique_ptr<Display>> g_choosing;  // under g_choice: a choice begun ahead

// When TOLVANE_DISPLAY is set it decides alone, and any value but "gtk" means headless. Otherwise
// the presence of DISPLAY decides.
bool WantsGtk() {
  const char* wanted = std::getenv("TOLVANE_DISPLAY");
  return wanted ? std::strcmp(wanted, "gtk") == 0 : std::getenv("DISPLAY") != nullptr;
}

// May run on the worker thread while TheDisplay waits for it holding g_choice, so taking that lock
// in here would deadlock.
std::unique_ptr<Display> Choose() {
  if (WantsGtk()) {
    if (auto d = CreateGtkDisplay()) return d;
    std::fprintf(stderr, "window layer: no X display could be opened, running headless\n");
  }
  return CreateHeadlessDisplay();
}

std::unique_ptr<Display> ChooseNow() {
  if (WantsGtk()) PrepareProcessForGtk();
  return Choose();
}

}  // namespace

namespace win::detail {

Display& TheDisplay() {
  std::lock_guard<std::mutex> hold(g_choice);
  if (!g_display) g_display = g_choosing.valid() ? g_choosing.get() : ChooseNow();
  // The reference outlives the lock but not CloseDisplay, so it should not be kept across that
  // call.
  return *g_display;
}

}  // namespace win::detail

namespace win {

DisplayKind ActiveDisplay() { return TheDisplay().Kind(); }

void PrepareDisplay() {
  std::lock_guard<std::mutex> hold(g_choice);
  if (g_display || g_choosing.valid()) return;
  if (WantsGtk()) PrepareProcessForGtk();
  // The explicit policy starts the work at once; the default one could put it off until get().
  g_choosing = std::async(std::launch::async, Choose);
}

// Has a say only before a display exists or a choice has begun; after that it just reports whether
// the kind matches. If GTK cannot be opened, nothing is stored and the next TheDisplay call
// chooses afresh.
bool UseDisplay(DisplayKind kind) {
  std::lock_guard<std::mutex> hold(g_choice);
  if (!g_display && g_choosing.valid()) g_display = g_choosing.get();
  if (!g_display && kind == DisplayKind::Gtk) PrepareProcessForGtk();
  if (!g_display) g_display = kind == DisplayKind::Gtk ? CreateGtkDisplay() : CreateHeadlessDisplay();
  return g_display && g_display->Kind() == kind;
}

void CloseDisplay() {
  // Declared outside the locked block so that the old display is destroyed after g_choice is
  // released.
  std::unique_ptr<Display> closing;
  {
    std::lock_guard<std::mutex> hold(g_choice);
    if (g_choosing.valid()) g_display = g_choosing.get();
    closing = std::exchange(g_display, CreateHeadlessDisplay());
  }
}

Image GetPresentedImage(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return {};
  std::lock_guard<std::mutex> hold(S().lock);
  // The return value is made while the lock is still held.
  return w->presented;
}

uint64_t GetPresentCount(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return 0;
  std::lock_guard<std::mutex> hold(S().lock);
  return w->presentCount;
}

}  // namespace win
