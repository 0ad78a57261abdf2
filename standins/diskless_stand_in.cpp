// The café's diskless-boot server for trying the programs on one desktop: it tells the cloud
// service that every sample seat runs, on 127.0.0.1 at the configured diskless port of the
// program folder, until SIGINT, SIGTERM or SIGHUP. Once it listens it writes its port to
// "Diskless.port" in the program folder.
#include "listening_port_file.h"
#include "someone_listens.h"
#include "sample_cafe.h"
#include "stop_signals.h"

#include <fake_diskless_server.h>

#include <net/protocol/ports.h>
#include <win/unicode.h>

#include <cstdio>
#include <string>
#include <vector>

int main() {
  const StopSignals stop;
  std::vector<DWORD> running;
  std::string told;
  for (const SampleSeat& seat : SampleSeats()) {
    running.push_back(SampleSeatIp(seat));
    told += " " + WideToUtf8(seat.name);
  }
  const WORD port = ConfiguredPort(ServicePort::Diskless);
  FakeDisklessServer server(kSampleBootServer, port);
  server.SetOnline(running);
  if (SomeoneListens(kSampleBootServer, port) || !server.Start()) {
    std::fprintf(stderr, "cannot listen on %s:%u: the port is taken\n", kSampleBootServer, port);
    return 1;
  }
  const ListeningPortFile portFile(L"Diskless.port", port);
  std::printf("diskless-boot server on %s:%u runs the seats%s\n", kSampleBootServer, port, told.c_str());
  std::fflush(stdout);
  stop.Wait();
  server.Stop();
  return 0;
}
