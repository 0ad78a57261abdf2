// The café's remote database module for trying the programs on one desktop: the sample café
// (its seats, its diskless-boot server, the console password "1234") served on 127.0.0.1 at the
// configured database port of the program folder, beside the café's billing agent, which tells
// the cloud service which sample seats are billed. Runs until SIGINT, SIGTERM or SIGHUP. Once it
// listens it writes its port to "CafeDb.port" in the program folder, so a script can start the hub
// after it.
#include "listening_port_file.h"
#include "someone_listens.h"
#include "sample_cafe.h"
#include "stop_signals.h"

#include <cafe_database.h>
#include <fake_cafe_agents.h>
#include <fake_db_module.h>

#include <merix/config.h>
#include <merix/numbers.h>
#include <merix/paths.h>
#include <net/protocol/ports.h>
#include <win/unicode.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

int main() {
  const StopSignals stop;
  const std::filesystem::path file = WideToUtf8(AfxGetModulePath(L"config/cafe-sample.db"));
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::remove(file);  // the same sample at every start
  CafeDatabase cafe(file.string());
  std::vector<std::wstring> billed;
  std::string told;
  for (const SampleSeat& seat : SampleSeats()) {
    cafe.AddSeat(seat.name, SampleSeatIp(seat), seat.mac);
    if (seat.billed) billed.emplace_back(seat.name);
    told += " " + WideToUtf8(seat.name) + (seat.billed ? " billed," : " unbilled,");
  }
  told.pop_back();
  cafe.AddServer(L"BOOT", Ipv4(127, 0, 0, 1));
  cafe.SetOption(L"mclipwd", std::to_wstring(static_cast<std::int32_t>(AfxPasswordNumber(0, u"1234", 8))));

  const WORD port = ConfiguredPort(ServicePort::RemoteDb);
  FakeDbModule module(cafe, "127.0.0.1", port);
  if (SomeoneListens("127.0.0.1", port) || !module.Start()) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1:%u: the port is taken\n", port);
    return 1;
  }
  const ListeningPortFile portFile(L"CafeDb.port", port);
  FakeCafeAgents billing;
  billing.Bill(billed);
  billing.Start(ConfiguredPort(ServicePort::Cloud));
  std::printf("sample cafe database on 127.0.0.1:%u (%s); console password 1234\n", port, file.c_str());
  std::printf("billing agent on 127.0.0.1:%s\n", told.c_str());
  std::fflush(stdout);
  stop.Wait();
  billing.Stop();
  module.Stop();
  return 0;
}
