// A window class that records the messages it receives, for tests of the window layer.
#pragma once

#include <win/user.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace wintest {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class Recorder {
 public:
  // A handler answers a message itself by returning true and setting the result.
  using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

  static Recorder& Get();
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Registers the class once per process: "Recorder" (double clicks) and "RecorderPlain".
  static void RegisterClasses();

  HWND Create(DWORD exStyle, DWORD style, int x, int y, int w, int h, HWND parent = nullptr, LPCWSTR cls = L"Recorder");
  std::vector<UINT> MessagesOf(HWND hwnd) const;
  std::vector<Seen> Of(HWND hwnd, UINT msg) const;
  void Clear() { seen.clear(); }
  // Retrieves and dispatches everything queued now.
  static void Pump();

  std::vector<Seen> seen;
  std::map<UINT, Handler> handlers;
};

// Every test starts headless with an empty recorder, and ends with no window left.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  Recorder& rec = Recorder::Get();
};

}  // namespace wintest
