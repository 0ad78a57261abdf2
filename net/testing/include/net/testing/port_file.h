// The port a program under test listens on when it was told to take a free one: it writes the
// number into a file of its program folder once it listens.
#pragma once

#include <win/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace loopback {

// The port in the file once it exists; 0 when it does not appear within the limit or
// stillRunning turns false first (the program ended).
WORD WaitForPortFile(const std::string& path, const std::function<bool()>& stillRunning,
                     std::chrono::milliseconds limit = std::chrono::seconds(30));

}  // namespace loopback
