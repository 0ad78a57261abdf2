#include <merix/descriptors.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

std::atomic<size_t> g_netModules{1};

size_t AsCount(rlim_t limit) {
  if (limit == RLIM_INFINITY || limit > std::numeric_limits<size_t>::max()) return std::numeric_limits<size_t>::max();
  return static_cast<size_t>(limit);
}

}  // namespace

DescriptorLimit AfxRaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return {0, 0};
  const size_t before = AsCount(limit.rlim_cur);
  if (limit.rlim_cur != limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return {before, before};
  }
  return {before, AsCount(limit.rlim_cur)};
}

void AfxSetNetModuleCount(size_t modules) { g_netModules = std::max<size_t>(modules, 1); }

size_t AfxNetModuleConnectionShare() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1;
  const size_t open = AsCount(limit.rlim_cur);
  if (open == std::numeric_limits<size_t>::max()) return open;
  return std::max<size_t>(1, (open > kOwnDescriptorReserve ? open - kOwnDescriptorReserve : 0) / g_netModules);
}
