// The voice service's handlers: any request from any of its peers (seat, console, voice end)
// is answered with a sound package or nothing.
#include <arpa/inet.h>

#include <memory>

#include <merix/config.h>
#include <win/clock.h>
#include <server/voice/voice_sev.h>

#include "fake_net_module.h"
#include "fuzz_home.h"
#include "fuzz_input.h"

namespace {

constexpr SOCKET kFirstConnection = 101;
const char* const kPeers[] = {"127.0.0.4", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
constexpr size_t kPeerCount = sizeof kPeers / sizeof kPeers[0];

struct Service {
  Service() {
    MakeFuzzHome(L"tolvanesev");
    // Pushes go to ports nobody listens on; the voice end is never reached.
    AfxSetConfigString(L"config", L"voiceport", L"0");
    AfxSetConfigString(L"config", L"monitorport", L"9");
    AfxSetConfigString(L"config", L"voiceendport", L"9");
    for (size_t i = 0; i < kPeerCount; ++i) module.peerOf[kFirstConnection + i] = inet_addr(kPeers[i]);
    if (!sev.StartManager(L"127.0.0.1")) std::abort();
    // The console's handlers are reached too: 127.0.0.2 has logged on, and its link stays open.
    consoles.LoggedOn(inet_addr("127.0.0.2"), static_cast<DWORD>(ClockNowSeconds()));
  }
  FakeModule module;
  merix::ConsoleSessions consoles;
  merix::CVoiceSev sev{consoles};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Service* service = new Service;  // lives as long as the process: no stop races the exit
  FuzzInput input(data, size);
  const DWORD command = input.U32();
  const SOCKET connection = kFirstConnection + input.Byte() % kPeerCount;
  std::vector<BYTE> request = RequestPackage(command, 7, input.Rest());
  std::vector<BYTE> reply(PACKAGE_BUFFER_SIZE);
  service->sev.OnReceive(&service->module, connection, request.data(), reply.data());
  if (CheckPackageHeader(reply.data(), PACKAGE_BUFFER_SIZE) == PackageHeaderCheck::Ok)
    Promise(package(reply.data(), PACKAGE_BUFFER_SIZE).Sequence() == 7, "a reply echoes the request's sequence");
  for (const auto& [to, bytes] : service->module.sent)
    Promise(bytes.size() >= PACKAGE_HEADER_SIZE &&
                CheckPackageHeader(bytes.data(), static_cast<DWORD>(bytes.size())) == PackageHeaderCheck::Ok &&
                PackageLength(bytes.data()) == bytes.size(),
            "what the service sends is one whole package");
  service->module.sent.clear();
  return 0;
}
