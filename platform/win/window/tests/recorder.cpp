/*
 * Provides the recording window procedure and the fixture around it. Proc logs a message, offers
 * it to the handler set for its number, and passes it to DefWindowProcW if there is none or it
 * returns false. One Recorder serves the whole process, so the fixture resets its log and handlers
 * around each test.
 */
#include "recorder.h"

namespace wintest {

Recorder& Recorder::Get() {
  static Recorder r;
  return r;
}

LRESULT CALLBACK Recorder::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Recorder& r = Get();
  // Logged before the handler runs, so messages sent from inside a handler come after it.
  r.seen.push_back(Seen{hwnd, msg, wParam, lParam});
  auto it = r.handlers.find(msg);
  LRESULT result = 0;
  if (it != r.handlers.end() && it->second(hwnd, msg, wParam, lParam, &result)) return result;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Recorder::RegisterClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.style = CS_DBLCLKS;
  cls.lpfnWndProc = &Recorder::Proc;
  cls.lpszClassName = L"Recorder";
  RegisterClassExW(&cls);
  cls.style = 0;
  cls.lpszClassName = L"RecorderPlain";
  RegisterClassExW(&cls);
}

HWND Recorder::Create(DWORD exStyle, DWORD style, int x, int y, int w, int h, HWND parent, LPCWSTR cls) {
  return CreateWindowExW(exStyle, cls, L"test", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
}

std::vector<UINT> Recorder::MessagesOf(HWND hwnd) const {
  std::vector<UINT> out;
  for (const Seen& s : seen)
    if (s.hwnd == hwnd) out.push_back(s.msg);
  return out;
}

std::vector<Seen> Recorder::Of(HWND hwnd, UINT msg) const {
  std::vector<Seen> out;
  for (const Seen& s : seen)
    if (s.hwnd == hwnd && s.msg == msg) out.push_back(s);
  return out;
}

void Recorder::Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void WindowTest::SetUp() {
  ASSERT_TRUE(win::UseDisplay(win::DisplayKind::Headless));
  Recorder::RegisterClasses();
  rec.Clear();
  rec.handlers.clear();
}

void WindowTest::TearDown() {
  // Handlers go first: they may refer to locals of the finished test, and destroying windows still
  // calls Proc.
  rec.handlers.clear();
  // Searches afresh each time, as one destruction can take owned windows along; a refusal ends the
  // loop, which would otherwise find the same window forever.
  while (HWND h = FindWindowW(nullptr, nullptr))
    if (!DestroyWindow(h)) break;
  Recorder::Pump();
  rec.Clear();
}

}  // namespace wintest
