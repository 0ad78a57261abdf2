// For tests on a real desktop: a notification area (Debian's trayer) that hosts status icons, at
// the screen's bottom right as a taskbar's tray. It ends with the test, a killed test too.
#pragma once

#include <X11/Xlib.h>

#include <merix/testing/x_client_program.h>

#include <chrono>
#include <string>
#include <thread>

namespace merix_testing {

class XTrayHost {
 public:
  static constexpr const char* kProgram = "/usr/bin/trayer";

  // Starts the tray on the display and waits until it hosts icons: it owns the screen's tray
  // selection, which is what a status icon looks for. False when it is missing or not ready in time.
  bool Start(const std::string& display, std::chrono::milliseconds within = std::chrono::seconds(60)) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    const bool started = m_program.Start(
        display, kProgram,
        {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--heighttype", "pixel", "--height", "24"});
    const Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
    bool ready = false;
    for (auto deadline = std::chrono::steady_clock::now() + within;
         started && !ready && std::chrono::steady_clock::now() < deadline;) {
      ready = XGetSelectionOwner(x, selection) != None;
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(x);
    return ready;
  }

 private:
  XClientProgram m_program;
};

}  // namespace merix_testing
