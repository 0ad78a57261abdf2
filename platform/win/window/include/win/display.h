// The display behind the windows, and what tests and tools can do with it.
//
// Two displays exist: "headless" (windows live in memory only) and "gtk" (real top-level windows
// on an X display). The choice is made once, at the first window: the environment variable
// TOLVANE_DISPLAY ("headless" or "gtk"), else gtk when DISPLAY is set, else headless. Whatever the
// display, each window keeps the last picture it presented, and input can be injected as if the
// display had delivered it (screen coordinates; routed through hit testing, capture and focus).
#pragma once

#include <win/pixel_allocator.h>
#include <win/rect.h>
#include <win/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace win {

enum class DisplayKind { Headless, Gtk };

DisplayKind ActiveDisplay();
// Begins the choice the first window would make, on a thread of its own: opening the X display
// takes about as long as a program's own start-up work, which goes on beside it. The first
// window (or UseDisplay) waits for it.
void PrepareDisplay();
// Chooses the display before the first window; false when another one is in use already or GTK
// cannot open the X display.
bool UseDisplay(DisplayKind kind);
// Stops the display (GTK's thread lets go of the X server); the windows stay, headless from then on.
void CloseDisplay();

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t, PixelAllocator<uint32_t>> pixels;  // 0xAARRGGBB, alpha pre-multiplied, rows top-down
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool Empty() const { return pixels.empty(); }
};

// The last picture the window presented; empty when it never presented one.
Image GetPresentedImage(HWND hwnd);
// How many pictures the window presented so far.
uint64_t GetPresentCount(HWND hwnd);
bool SavePng(const Image& image, const std::string& path);

// The headless screen (1920 x 1080, work area without a 40-pixel bar at the bottom by default).
void SetScreenSize(int width, int height);
void SetWorkArea(const RECT& area);

enum class MouseButton { Left, Right, Middle };
void InjectMouseMove(int screenX, int screenY);
void InjectMouseButton(MouseButton button, bool down);  // at the cursor position
void InjectMouseWheel(int delta);                       // 120 per notch, positive away from the user
void InjectKey(UINT virtualKey, bool down);
void InjectText(const std::wstring& text);       // typed characters, one WM_CHAR each
void InjectImeResult(const std::wstring& text);  // a composition committed by the input method
void InjectDeactivate();                         // another program took the foreground

}  // namespace win
