#include <net/testing/run_within.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

namespace loopback {

void RunWithin(std::chrono::milliseconds limit, const char* what, const std::function<void()>& step) {
  std::packaged_task<void()> task(step);
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(limit) != std::future_status::ready) {
    // The step still holds the caller's objects: no way back that is safe.
    std::fprintf(stderr, "%s did not finish within %lld ms\n", what, static_cast<long long>(limit.count()));
    std::abort();
  }
  runner.join();
  done.get();
}

}  // namespace loopback
