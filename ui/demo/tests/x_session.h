#pragma once
// Programs for the display tests, started in a way that ends them with the test; their private
// X server is merix_testing::XServer.
#include <string>
#include <vector>

#include <sys/types.h>

namespace demo {

// A child process that gets SIGTERM when the test process dies and is stopped and reaped with
// its owner. It inherits the environment, with the given variables in place of any of the same
// name. Its standard output may be read through a pipe.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  bool Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, bool pipeOutput = false);
  // The exit code once the process has ended, else -1.
  int Ended();
  // Reads the output until a whole line holding the text has come or the milliseconds have
  // passed; false on time-out or when the output closed first.
  bool WaitForLine(const std::string& text, int milliseconds);
  const std::string& Output() const { return m_output; }

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  std::string m_output;
};

}  // namespace demo
