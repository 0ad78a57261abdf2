// The café's remote database module for trying the programs on one desktop: a small sample café
// (two seats, the console password "1234") served on 127.0.0.1 at the configured database port
// of the program folder, until SIGINT or SIGTERM.
#include "cafe_database.h"
#include "fake_db_module.h"

#include <merix/config.h>
#include <merix/numbers.h>
#include <merix/paths.h>
#include <win/unicode.h>
#include <net/protocol/ports.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

int main() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the server's threads inherit the mask

  const std::filesystem::path file = WideToUtf8(AfxGetModulePath(L"config/cafe-sample.db"));
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::remove(file);  // the same sample at every start
  CafeDatabase cafe(file.string());
  cafe.AddSeat(L"A01", Ipv4(127, 0, 0, 4), L"00-1A-2B-3C-4D-04");
  cafe.AddSeat(L"A02", Ipv4(127, 0, 0, 5), L"00-1A-2B-3C-4D-05");
  cafe.SetOption(L"mclipwd", std::to_wstring(static_cast<std::int32_t>(AfxPasswordNumber(0, u"1234", 8))));

  const WORD port = ConfiguredPort(ServicePort::RemoteDb);
  FakeDbModule module(cafe, "127.0.0.1", port);
  if (!module.Start()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
    return 1;
  }
  std::printf("sample cafe database on 127.0.0.1:%u (%s); console password 1234\n", port, file.c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  module.Stop();
  return 0;
}
