// The cloud service's handlers: any request is answered without crashing, and no reply carries a
// byte of a file outside the two update folders (and the core library beside them).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <server/cloud/cloud_sev.h>
#include <win/clock.h>

#include "fake_diskless_server.h"
#include "fake_net_module.h"
#include "fake_remote_db.h"
#include "fuzz_home.h"
#include "fuzz_input.h"

namespace {

// What every file outside the update folders holds.
const std::string kOutsideMark = "OUTSIDE-THE-UPDATE-FOLDERS";

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

constexpr SOCKET kConsoleLink = 1;

struct Service {
  Service() : home(MakeFuzzHome(L"tolvanesev")), cafe(home + "/cafe.db"), remote(cafe) {
    const std::filesystem::path root = home;
    WriteFile(root / "tolvane_update/monitor/tolvanemonitor.exe", "console update");
    WriteFile(root / "tolvane_update/assistproxy/agent.exe", "agent update");
    WriteFile(root / "merix.dll", "core library");
    WriteFile(root / "outside.bin", kOutsideMark);
    WriteFile(root / "tolvane_update/outside.bin", kOutsideMark);
    WriteFile(root / "tolvane_update/monitor/sub/outside.bin", kOutsideMark);
    WriteFile(root / "config/outside.bin", kOutsideMark);
    cafe.AddSeat(L"PC-01", Ipv4(127, 0, 1, 11), L"00-00-00-00-00-01");
    cafe.AddServer(L"BOOT", Ipv4(127, 0, 0, 1));
    cafe.SetOption(L"mclipwd", L"secret");
    if (!diskless.Start()) std::abort();
    diskless.SetOnline({Ipv4(127, 0, 1, 11)});
    merix::CloudPorts ports;
    ports.service = 0;
    ports.diskless = diskless.Port();
    service = std::make_unique<merix::CCloudSev>(remote, consoles, ports);
    if (!service->StartManager(L"127.0.0.1") || !service->RefreshSeats(true)) std::abort();
    // Every request comes from a logged-on console, whose open link keeps it one.
    module.peerOf[kConsoleLink] = Ipv4(127, 0, 0, 2);
    consoles.LoggedOn(Ipv4(127, 0, 0, 2), static_cast<DWORD>(ClockNowSeconds()));
  }
  std::string home;
  CafeDatabase cafe;
  FakeRemoteDb remote;
  FakeDisklessServer diskless{"127.0.0.1", 0};
  FakeModule module;
  merix::ConsoleSessions consoles;
  std::unique_ptr<merix::CCloudSev> service;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Service* service = new Service;  // lives as long as the process: no stop races the exit
  FuzzInput input(data, size);
  const DWORD command = input.U32();
  std::vector<BYTE> request = RequestPackage(command, 7, input.Rest());
  std::vector<BYTE> reply(PACKAGE_BUFFER_SIZE);
  service->service->OnReceive(&service->module, kConsoleLink, request.data(), reply.data());
  if (CheckPackageHeader(reply.data(), PACKAGE_BUFFER_SIZE) != PackageHeaderCheck::Ok) return 0;
  const auto sent = reply.begin() + PackageLength(reply.data());
  Promise(std::search(reply.begin(), sent, kOutsideMark.begin(), kOutsideMark.end()) == sent,
          "no reply carries a file from outside the update folders");
  return 0;
}
