/*
 * Raises the process's soft descriptor limit to the hard one, derives a reserve from a limit, and
 * keeps the net module count.
 */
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
    // On failure the old soft limit still holds, so it is reported as both before and after.
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return {before, before};
  }
  return {before, AsCount(limit.rlim_cur)};
}

size_t AfxOwnDescriptorReserve(size_t limit) {
  constexpr size_t kLeast = 256;
  // A limit of 1024 gives 64, lifted to 256; 65536 gives 4096.
  return std::max(kLeast, limit / 16);
}

size_t AfxDescriptorLimit() {
  rlimit limit{};
  return getrlimit(RLIMIT_NOFILE, &limit) == 0 ? AsCount(limit.rlim_cur) : 0;
}

// Zero is stored as 1, so readers get at least one module.
void AfxSetNetModuleCount(size_t modules) { g_netModules = std::max<size_t>(modules, 1); }

size_t AfxNetModuleCount() { return g_netModules; }
