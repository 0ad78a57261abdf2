/*
 * Sends a string through the clipboard and back, then checks that a clipboard one thread holds
 * open refuses another thread until it is closed. Both tests use the shared fixture, whose rec
 * creates the owning window.
 */
#include "recorder.h"

#include <cstring>
#include <thread>

using wintest::WindowTest;

namespace {

class Clipboard : public WindowTest {};

TEST_F(Clipboard, UnicodeTextRoundTrip) {
  HWND hwnd = rec.Create(0, WS_POPUP, 0, 0, 10, 10);
  const std::wstring text = L"复制 copy";
  ASSERT_TRUE(OpenClipboard(hwnd));
  ASSERT_TRUE(EmptyClipboard());
  // The extra wchar_t carries the terminator, which the read at the end needs to find where the
  // string stops.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(block);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
  EXPECT_TRUE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(hwnd));
  HANDLE got = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(got))), text);
  CloseClipboard();
}

TEST_F(Clipboard, OpenByAnotherThreadRefusesUntilClosed) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Starts as TRUE so that the check below passes only if the thread's call really came back with
  // a refusal.
  BOOL other = TRUE;
  std::thread([&] { other = OpenClipboard(nullptr); }).join();
  EXPECT_FALSE(other);
  EXPECT_FALSE(SetClipboardData(CF_UNICODETEXT, nullptr));
  CloseClipboard();
  std::thread([&] {
    other = OpenClipboard(nullptr);
    CloseClipboard();
  }).join();
  EXPECT_TRUE(other);
  EXPECT_FALSE(EmptyClipboard()) << "only while open";
}

}  // namespace
