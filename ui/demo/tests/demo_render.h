#pragma once
// The demo window on the headless display, as the demo program places it.
#include <string>

#include <win/display.h>

#include "demo_frame.h"

namespace demo {

constexpr int kDemoX = 60, kDemoY = 40, kDemoWidth = 960, kDemoHeight = 620;

// Creates the demo frame, hidden and with no message handled yet; null when the skin is missing.
UIRefPtr<DemoFrame> CreateDemoHeadless(EventLog log = {});
// Creates and shows the demo frame (visible, pumped once); null when the skin is missing.
UIRefPtr<DemoFrame> ShowDemoHeadless();
void PumpMessages();
// Where a picture of the test goes: the build folder.
std::string OutputPath(const char* name);

}  // namespace demo
