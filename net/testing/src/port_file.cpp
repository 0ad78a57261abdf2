/*
 * Polls every 20 ms, opening the file anew each time, until it holds a usable port.
 */
#include <net/testing/port_file.h>

#include <fstream>
#include <thread>

namespace loopback {

WORD WaitForPortFile(const std::string& path, const std::function<bool()>& stillRunning,
                     std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline && stillRunning()) {
    unsigned port = 0;
    // An empty file or a number outside 1 to 65535 counts as not written yet.
    if (std::ifstream(path) >> port && port > 0 && port < 65536) return static_cast<WORD>(port);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

}  // namespace loopback
