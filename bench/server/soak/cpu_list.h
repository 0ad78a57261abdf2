// CPU lists as the soak bench's command line gives them ("0,1", "2-7", "0-1,4"): where the hub and
// the attacking processes run.
#pragma once
#include <sched.h>

#include <optional>
#include <string>

// The CPUs of the list; nothing when it is malformed or names a CPU this process may not run on.
std::optional<cpu_set_t> ParseCpuList(const std::string& text);
