// A bound for steps that can only fail by hanging: the step runs on a thread of its own, and a
// step still running after the limit ends the test program with a message instead of a hang.
#pragma once

#include <chrono>
#include <functional>

namespace loopback {

void RunWithin(std::chrono::milliseconds limit, const char* what, const std::function<void()>& step);

}  // namespace loopback
