/*
 * Builds the demo frame on the headless display for the tests: the display is chosen and the skin
 * loaded before the frame is constructed, and the showing variant then pumps the queue so that
 * callers start from a handled first show.
 */
#include "demo_render.h"

#include <ui/skin.h>

namespace demo {

UIRefPtr<DemoFrame> CreateDemoHeadless(EventLog log) {
  if (!win::UseDisplay(win::DisplayKind::Headless) || !GetSkinArchive().Load()) return {};
  UIRefPtr<DemoFrame> frame(new DemoFrame(kDemoWidth, kDemoHeight, std::move(log)));
  if (!frame->Create(kDemoX, kDemoY, kDemoWidth, kDemoHeight, L"网吧助手", WS_POPUP | WS_THICKFRAME, 0)) {
    frame->Release();  // the self reference of a frame without window
    return {};
  }
  return frame;
}

UIRefPtr<DemoFrame> ShowDemoHeadless() {
  UIRefPtr<DemoFrame> frame = CreateDemoHeadless();
  if (!frame) return {};
  ShowWindow(frame->m_hWnd, SW_SHOW);
  PumpMessages();
  return frame;
}

// Drains the queue without waiting, including messages that the handlers post meanwhile.
void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

std::string OutputPath(const char* name) { return std::string(DEMO_OUTPUT_DIR) + "/" + name; }

}  // namespace demo
