// The toolkit's demonstration program. Shows the demo window at (60, 40) until it is closed.
//   --seconds N   close it by itself after N seconds
//   --png PATH    render it once on the headless display, save the picture and exit
//   --page N      open the N-th line of the side list (0 the seat cards, 1 to 5 the controls)
//   --log         print what the user does, one UTF-8 line per event, on the standard output
// Exit codes: 0 done, 1 bad arguments or no window, 2 no skin, 77 the requested display is missing.
#include <gdiplus/base.h>
#include <ui/skin.h>
#include <win/display.h>
#include <win/unicode.h>
#include <win/user.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo_frame.h"

namespace {

constexpr int kX = 60, kY = 40, kWidth = 960, kHeight = 620;

// Closes the frame when its timer fires.
class CloseTimer : public UIView {
 public:
  using UIView::UIView;
  bool OnTimer(UINT_PTR) override {
    ::PostMessageW(GetHWND(), WM_CLOSE, 0, 0);
    return false;
  }
};

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 0, page = 0;
  const char* png = nullptr;
  bool log = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
      seconds = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
      png = argv[++i];
    else if (!std::strcmp(argv[i], "--page") && i + 1 < argc)
      page = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--log"))
      log = true;
    else {
      std::fprintf(stderr, "usage: %s [--seconds N] [--png PATH] [--page N] [--log]\n", argv[0]);
      return 1;
    }
  }
  if (png && !win::UseDisplay(win::DisplayKind::Headless)) return 77;
  // The display opens and the fonts load while the skin is read and the views are built.
  if (!png) win::PrepareDisplay();
  std::uintptr_t gdiplus = 0;
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr);
  const bool skin = GetSkinArchive().Load();

  demo::EventLog events;
  if (log)
    events = [](const std::wstring& line) {
      std::printf("%s\n", WideToUtf8(line).c_str());
      std::fflush(stdout);
    };
  UIRefPtr<demo::DemoFrame> frame(skin ? new demo::DemoFrame(kWidth, kHeight, events) : nullptr);
  if (!png && std::getenv("TOLVANE_DISPLAY") && !std::strcmp(std::getenv("TOLVANE_DISPLAY"), "gtk") &&
      !win::UseDisplay(win::DisplayKind::Gtk))
    return 77;
  if (!skin) {
    std::fprintf(stderr, "no skin package (skin/skin.zip beside the program)\n");
    return 2;
  }
  UIRefPtr<CloseTimer> closer(frame->Add<CloseTimer>(0));
  if (!frame->Create(kX, kY, kWidth, kHeight, L"网吧助手", WS_POPUP | WS_THICKFRAME, 0)) return 1;
  if (page > 0) frame->OnSideEntry(page);
  if (png) {
    ShowWindow(frame->m_hWnd, SW_SHOW);
    Pump();
    const bool saved = win::SavePng(win::GetPresentedImage(frame->m_hWnd), png);
    DestroyWindow(frame->m_hWnd);
    return saved ? 0 : 1;
  }
  if (seconds > 0) closer->SetTimer(1, static_cast<UINT>(seconds) * 1000);
  frame->RunModalLoop();
  win::CloseDisplay();
  return 0;
}
