/*
 * Checks how drawing becomes the picture a window presents: invalidation and WM_PAINT, BeginPaint
 * and EndPaint, layered windows fed by UpdateLayeredWindow, and window regions. Tests that draw
 * fill a Canvas with a colour and hand over its DC; the outcome is read back with
 * win::GetPresentedImage, or WindowFromPoint tells which window the pointer would hit. Colours are
 * 0xAARRGGBB with the channels already multiplied by alpha.
 */
#include "dib_canvas.h"
#include "recorder.h"

#include <cstdio>
#include <filesystem>

using wintest::Recorder;
using wintest::WindowTest;

namespace {

class Paint : public WindowTest {};

using Canvas = wintest::DibCanvas;

size_t PaintCount(Recorder& rec, HWND hwnd) { return rec.Of(hwnd, WM_PAINT).size(); }

TEST_F(Paint, ManyInvalidationsGiveOnePaint) {
  HWND hwnd = rec.Create(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // Lets the paint caused by showing the window pass, so that only the invalidations below are
  // counted.
  Recorder::Pump();
  rec.Clear();
  RECT r1{0, 0, 10, 10}, r2{50, 50, 60, 60};
  InvalidateRect(hwnd, &r1, FALSE);
  InvalidateRect(hwnd, &r2, FALSE);
  // The three areas merge into one update region, here the whole window, and WM_PAINT is made from
  // that region rather than queued for each call.
  InvalidateRect(hwnd, nullptr, FALSE);
  Recorder::Pump();
  EXPECT_EQ(PaintCount(rec, hwnd), 1u);
  RECT update;
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE)) << "the default handling validated it";
}

TEST_F(Paint, HiddenWindowsAreNotPainted) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 100, 100);
  InvalidateRect(hwnd, nullptr, FALSE);
  Recorder::Pump();
  EXPECT_EQ(PaintCount(rec, hwnd), 0u);
}

TEST_F(Paint, BeginPaintGivesTheUpdateAreaAndEndPaintPresentsOpaquePixels) {
  HWND hwnd = rec.Create(0, WS_POPUP | WS_VISIBLE, 0, 0, 40, 30);
  Recorder::Pump();
  Canvas red(40, 30, 0x80800000);  // half-transparent red
  rec.Clear();
  RECT part{0, 0, 20, 30};
  // TRUE asks for the background to be erased, which makes BeginPaint send the one WM_ERASEBKGND
  // counted below.
  InvalidateRect(hwnd, &part, TRUE);
  RECT painted{};
  rec.handlers[WM_PAINT] = [&](HWND h, UINT, WPARAM, LPARAM, LRESULT*) {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update area. A handler that returns true without it would be
    // sent WM_PAINT again and again, and Pump would not end.
    HDC dc = BeginPaint(h, &ps);
    painted = ps.rcPaint;
    // Draws the full width of 40, but the DC is clipped to the update area, so columns 20 to 39
    // stay untouched.
    BitBlt(dc, 0, 0, 40, 30, red.dc, 0, 0, SRCCOPY);
    EndPaint(h, &ps);
    return true;
  };
  // A baseline, as showing the window may already have presented a picture.
  const uint64_t before = win::GetPresentCount(hwnd);
  Recorder::Pump();
  EXPECT_EQ(painted.right, 20);
  EXPECT_EQ(rec.Of(hwnd, WM_ERASEBKGND).size(), 1u);
  EXPECT_EQ(win::GetPresentCount(hwnd), before + 1);
  const win::Image img = win::GetPresentedImage(hwnd);
  ASSERT_EQ(img.width, 40);
  // Only the alpha is replaced: 0x80800000 becomes 0xFF800000, and the red stays at 0x80.
  EXPECT_EQ(img.At(5, 5), 0xFF800000u) << "a plain window is opaque";
  EXPECT_EQ(img.At(30, 5) >> 24, 0xFFu);
  EXPECT_EQ(img.At(30, 5) & 0xFFFFFF, 0u) << "outside the update area nothing was drawn";
}

TEST_F(Paint, LayeredWindowsShowWhatUpdateLayeredWindowGives) {
  HWND hwnd = rec.Create(WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 10, 10, 50, 50);
  Canvas glass(80, 60, 0x40400000);
  POINT dst{200, 300}, src{0, 0};
  SIZE size{80, 60};
  // A constant alpha of 255 changes nothing, so the alpha of each pixel alone decides.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  HDC screen = GetDC(nullptr);
  // Moves and resizes as well: the window made at (10, 10) with 50 x 50 takes its place and size
  // from dst and size.
  ASSERT_TRUE(UpdateLayeredWindow(hwnd, screen, &dst, &size, glass.dc, &src, 0, &blend, ULW_ALPHA));
  ReleaseDC(nullptr, screen);
  RECT rc;
  GetWindowRect(hwnd, &rc);
  EXPECT_EQ(rc.left, 200);
  EXPECT_EQ(rc.right - rc.left, 80);
  const win::Image img = win::GetPresentedImage(hwnd);
  ASSERT_EQ(img.width, 80);
  // The last pixel of the new size, outside the original 50 x 50.
  EXPECT_EQ(img.At(79, 59), 0x40400000u) << "per-pixel alpha kept";

  rec.Clear();
  ASSERT_TRUE(UpdateLayeredWindow(hwnd, nullptr, &dst, &size, glass.dc, &src, 0, &blend, ULW_ALPHA));
  EXPECT_TRUE(rec.Of(hwnd, WM_WINDOWPOSCHANGED).empty()) << "the same place and size: no move";

  HDC dc = GetDC(hwnd);
  BitBlt(dc, 0, 0, 80, 60, nullptr, 0, 0, WHITENESS);
  ReleaseDC(hwnd, dc);
  EXPECT_EQ(win::GetPresentedImage(hwnd).At(0, 0), 0x40400000u) << "a window DC does not show on a layered window";

  HWND plain = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  EXPECT_FALSE(UpdateLayeredWindow(plain, nullptr, nullptr, nullptr, glass.dc, &src, 0, &blend, ULW_ALPHA));
}

TEST_F(Paint, PointerPassesThroughTransparentPixelsOfLayeredWindows) {
  HWND below = rec.Create(0, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  // Made later, so it lies on top of the window below at the same place.
  HWND above = rec.Create(WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Canvas ring(100, 100, 0);
  win::PixelBuffer px;
  win::GetDcPixels(ring.dc, &px);
  reinterpret_cast<uint32_t*>(px.bits)[0] = 0xFF000000;  // only (0, 0) is opaque
  POINT src{0, 0};
  SIZE size{100, 100};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Null for the position leaves the window where it is.
  UpdateLayeredWindow(above, nullptr, nullptr, &size, ring.dc, &src, 0, &blend, ULW_ALPHA);
  EXPECT_EQ(WindowFromPoint(POINT{0, 0}), above);
  // The alpha here is 0, so the hit falls to the window underneath.
  EXPECT_EQ(WindowFromPoint(POINT{50, 50}), below);
}

TEST_F(Paint, WindowShapeCutsThePicture) {
  HWND hwnd = rec.Create(0, WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  // The system owns the region once SetWindowRgn has taken it, so the test must not delete it.
  SetWindowRgn(hwnd, CreateRoundRectRgn(0, 0, 51, 51, 20, 20), TRUE);
  Recorder::Pump();
  const win::Image img = win::GetPresentedImage(hwnd);
  ASSERT_FALSE(img.Empty());
  EXPECT_EQ(img.At(0, 0), 0u);
  EXPECT_EQ(img.At(25, 25) >> 24, 0xFFu);
  // The region cuts the hit area as well as the picture.
  EXPECT_NE(WindowFromPoint(POINT{0, 0}), hwnd);
}

TEST_F(Paint, PresentedPictureSavesAsPng) {
  HWND hwnd = rec.Create(WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, 0, 0, 8, 8);
  Canvas c(8, 8, 0xFF00FF00);
  POINT src{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Null position and size keep the window's own 8 x 8.
  UpdateLayeredWindow(hwnd, nullptr, nullptr, nullptr, c.dc, &src, 0, &blend, ULW_ALPHA);
  const auto path = std::filesystem::temp_directory_path() / "win_present_test.png";
  ASSERT_TRUE(win::SavePng(win::GetPresentedImage(hwnd), path.string()));
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  std::filesystem::remove(path);
  EXPECT_FALSE(win::SavePng(win::Image{}, path.string()));
}

}  // namespace
