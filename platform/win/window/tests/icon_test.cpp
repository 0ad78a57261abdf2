/*
 * Checks icons from their source to the screen: pixels built in memory become a numbered resource,
 * an icon handle or the bytes of an .ico file, and are then read back and compared. Colours are
 * 32-bit ARGB, and a half-transparent pixel holds its colour already multiplied by its alpha. The
 * file tests wrap an entry with Ico, save it through the fixture's Write and load it by path. The
 * drawing test blends an icon into a bitmap whose memory it can read, and the tray test follows
 * one icon from adding to removal, with its clicks arriving as messages at a recorded window.
 */
#include "recorder.h"

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using wintest::Recorder;
using wintest::WindowTest;

namespace {

class Icons : public WindowTest {
 protected:
  void TearDown() override {
    // A file that a test never got to write is not in the list, so a test that stops early still
    // cleans up what it made.
    for (const auto& p : m_files) std::filesystem::remove(p);
    WindowTest::TearDown();
  }
  std::wstring Write(const std::string& name, const std::string& bytes) {
    const auto path = std::filesystem::temp_directory_path() / name;
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the path goes to a loader.
    std::ofstream(path, std::ios::binary) << bytes;
    m_files.push_back(path);
    return path.wstring();
  }
  std::vector<std::filesystem::path> m_files;
};

win::Image Solid(int w, int h, uint32_t argb) {
  win::Image img;
  img.width = w;
  img.height = h;
  // Widening w first makes the product a size_t, so it cannot overflow int. The colour is stored
  // as given: for half-transparent red the caller passes 0x80800000, not 0x80FF0000.
  img.pixels.assign(static_cast<size_t>(w) * h, argb);
  return img;
}

// Copies the value in the host's byte order. The .ico format is little-endian, so the files come
// out right on a little-endian machine.
void Put32(std::string& b, uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
void Put16(std::string& b, uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); }

// An .ico file with one entry of the given bytes.
std::string Ico(int width, int height, const std::string& entry) {
  std::string b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, 1);
  // The directory has one byte for each side, so sizes up to 255 fit as they are; the tests use 2
  // and 4.
  b += static_cast<char>(width);
  b += static_cast<char>(height);
  b += std::string(2, '\0');
  Put16(b, 1);
  Put16(b, 32);
  Put32(b, static_cast<uint32_t>(entry.size()));
  // The entry starts right after the 6-byte header and this one 16-byte directory record: 6 + 16 =
  // 22. Another field or record before it would shift this offset.
  Put32(b, 22);
  return b + entry;
}

// A 2 x 2 32-bit DIB entry, rows bottom-up, with an AND mask hiding the top-left pixel.
std::string DibEntry(const uint32_t pixels[4]) {
  std::string b;
  Put32(b, 40);
  Put32(b, 2);
  Put32(b, 4);  // twice the height: colours and mask
  Put16(b, 1);
  Put16(b, 32);
  // The fields so far take 4 + 4 + 4 + 2 + 2 = 16 bytes, and 24 zeros fill the header up to the 40
  // it declares.
  b += std::string(24, '\0');
  for (int i = 0; i < 4; ++i) Put32(b, pixels[i]);
  Put32(b, 0x00000000);  // mask, bottom row: nothing hidden
  Put32(b, 0x00000080);  // mask, top row: the first pixel hidden
  return b;
}

TEST_F(Icons, ResourcesLoadByNumberAndScale) {
  win::SetIconResource(134, Solid(32, 32, 0xFF336699));
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(134));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(win::GetIconImage(icon).width, 32);
  HICON small = reinterpret_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(134), IMAGE_ICON, 16, 16, 0));
  const win::Image s = win::GetIconImage(small);
  ASSERT_EQ(s.width, 16);
  // One flat colour survives any scaling filter, so a pixel in the middle can be compared exactly.
  EXPECT_EQ(s.At(8, 8), 0xFF336699u);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
  EXPECT_TRUE(DestroyIcon(icon));
  // The first call gave the handle up, so a second one on it must report failure.
  EXPECT_FALSE(DestroyIcon(icon));
  DestroyIcon(small);
}

TEST_F(Icons, IcoFilesWithBitmapEntries) {
  struct Case {
    const char* name;
    // The first case has real alpha, so the mask is ignored: the top-left pixel shows although its
    // mask bit is set, with red 0xFF * 0x80 / 255 = 0x80. In the second case each alpha is zero,
    // so the mask decides: top-left is hidden, and top-right becomes opaque white.
    uint32_t pixels[4];  // bottom-left, bottom-right, top-left, top-right
    uint32_t topLeft;
    uint32_t topRight;
  } cases[] = {
      {"alpha.ico", {0xFF0000FF, 0xFF00FF00, 0x80FF0000, 0x00FFFFFF}, 0x80800000, 0},
      {"mask.ico", {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF}, 0, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const win::Image img = win::ReadIcoFile(Write(c.name, Ico(2, 2, DibEntry(c.pixels))));
    ASSERT_EQ(img.width, 2);
    EXPECT_EQ(img.At(0, 0), c.topLeft) << "pre-multiplied, or hidden by the mask";
    EXPECT_EQ(img.At(1, 0), c.topRight);
    EXPECT_EQ(img.At(0, 1) & 0xFF, 0xFFu) << "the bottom row comes first in the file";
  }
  EXPECT_TRUE(win::ReadIcoFile(Write("junk.ico", "not an icon")).Empty());
  EXPECT_TRUE(win::ReadIcoFile(L"/nonexistent/file.ico").Empty());
}

TEST_F(Icons, IcoFilesWithPngEntriesLoadFromFile) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0, 1, 0, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(
      s,
      [](void* out, const unsigned char* data, unsigned int n) {
        // Cairo may hand over the PNG in several pieces, so each is appended.
        static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(data), n);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(s);
  // The entry is a complete PNG with no DIB header or mask, so the loader has to tell the two
  // kinds apart by the entry's content.
  const std::wstring path = Write("png.ico", Ico(4, 4, png));
  HICON icon = reinterpret_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
  ASSERT_NE(icon, nullptr);
  const win::Image img = win::GetIconImage(icon);
  EXPECT_EQ(img.width, 16);
  EXPECT_EQ(img.At(8, 8), 0xFF00FF00u);
  DestroyIcon(icon);
}

TEST_F(Icons, DrawIconExBlendsOverTheTarget) {
  HICON icon = win::CreateIconFromImage(Solid(2, 2, 0x80800000));  // half-transparent red
  BITMAPINFO info{};
  // The negative height makes the rows run top-down, so pixel (x, y) is at index y * 4 + x.
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(bits)[i] = 0xFF0000FF;  // blue
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size, so it covers (1, 1) to (2,
  // 2).
  ASSERT_TRUE(DrawIconEx(dc, 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
  // The source is added to the target times 1 - 0x80 / 255: red stays 0x80, blue becomes 0xFF *
  // 0x7F / 255 = 0x7F, and alpha is 0x80 + 0x7F = 0xFF.
  EXPECT_EQ(static_cast<uint32_t*>(bits)[1 * 4 + 1], 0xFF80007Fu);
  EXPECT_EQ(static_cast<uint32_t*>(bits)[0], 0xFF0000FFu);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bmp);
  DestroyIcon(icon);
}

TEST_F(Icons, TrayIconsAddChangeAndReportClicks) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  NOTIFYICONDATAW nid{};
  nid.cbSize = 956;
  nid.hWnd = hwnd;
  nid.uID = 0;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = 3001;
  nid.hIcon = win::CreateIconFromImage(Solid(16, 16, 0xFFFFFFFF));
  std::wcscpy(nid.szTip, L"在线");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &nid)) << "already there";
  std::wcscpy(nid.szTip, L"离线");
  // Only the tip is flagged, so the change must leave the callback message as it was added; the
  // check for 3001 below relies on that.
  nid.uFlags = NIF_TIP;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &nid));
  auto icons = win::GetTrayIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].tip, L"离线");
  EXPECT_EQ(icons[0].callbackMessage, 3001u);

  // The window and the id 0 together name the icon. The click comes back as the callback message
  // with the mouse message in lParam.
  ASSERT_TRUE(win::InjectTrayEvent(hwnd, 0, WM_RBUTTONDOWN));
  Recorder::Pump();
  const auto got = rec.Of(hwnd, 3001);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].lParam, static_cast<LPARAM>(WM_RBUTTONDOWN));

  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &nid));
  // Once the icon is gone there is nothing to click, so the injection itself reports failure.
  EXPECT_FALSE(win::InjectTrayEvent(hwnd, 0, WM_RBUTTONDOWN));
  DestroyIcon(nid.hIcon);
}

}  // namespace
