// A stand-in of the café's voice end for trying the programs on one desktop: it registers with
// the voice service of the program folder's settings, takes the jobs of the voice service and the
// consoles on its port, prints each and speaks its words through the project's speech and
// playback libraries. Runs until SIGINT, SIGTERM or SIGHUP.
//   tolvane_voice_end [--address=127.0.0.3] [--port=7779] [--service=127.0.0.1] [--service-port=6999]
// Defaults: "voiceendip" (else 127.0.0.1), "voiceendport", the first of "serverip" and "voiceport"
// of the section [config] of the program folder's settings.
#include "job_port.h"
#include "sound_device.h"
#include "speaker.h"
#include "voice_end_hello.h"
#include "voice_job_queue.h"
#include "../stop_signals.h"

#include <merix/config.h>
#include <merix/paths.h>
#include <net/package.h>
#include <net/protocol/ports.h>
#include <win/unicode.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

constexpr size_t kMostWaitingJobs = 32;
constexpr size_t kMostLinks = 8;
constexpr size_t kMostPrintedJson = 300;

struct Options {
  std::string address;
  WORD port = 0;
  std::wstring service;
  WORD servicePort = 0;
};

std::wstring Setting(const wchar_t* key) {
  wchar_t value[256] = {};
  AfxGetConfigString(L"config", key, value, 256, L"");
  return value;
}

bool ReadOptions(int argc, char** argv, Options& options) {
  const std::wstring own = Setting(L"voiceendip");
  options.address = own.empty() ? "127.0.0.1" : WideToUtf8(own);
  options.port = ConfiguredPort(ServicePort::VoiceEnd);
  const std::wstring servers = Setting(L"serverip");
  options.service = servers.empty() ? L"127.0.0.1" : servers.substr(0, servers.find(L'|'));
  options.servicePort = ConfiguredPort(ServicePort::Voice);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto value = [&](const char* name) -> const char* {
      const size_t length = std::strlen(name);
      return argument.compare(0, length, name) == 0 ? argv[i] + length : nullptr;
    };
    if (const char* v = value("--address="))
      options.address = v;
    else if (const char* v = value("--port="))
      options.port = static_cast<WORD>(std::atoi(v));
    else if (const char* v = value("--service="))
      options.service = Utf8ToWide(v);
    else if (const char* v = value("--service-port="))
      options.servicePort = static_cast<WORD>(std::atoi(v));
    else
      return false;
  }
  return true;
}

// One line on the standard output, with the time of day, whichever thread says it.
void Say(const std::string& line) {
  static std::mutex printing;
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const int millis =
      static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  std::lock_guard hold(printing);
  std::printf("[%02d:%02d:%02d.%03d] voice end: %s\n", local.tm_hour, local.tm_min, local.tm_sec, millis, line.c_str());
  std::fflush(stdout);
}

std::string Hex(DWORD command) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(command));
  return text;
}

std::string Dotted(DWORD address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr in{};
  in.s_addr = address;
  inet_ntop(AF_INET, &in, text, sizeof text);
  return text;
}

// A bare answer of the same command and sequence: status 0 when the job was taken.
std::vector<BYTE> Answer(const std::vector<BYTE>& request, bool taken) {
  std::vector<BYTE> reply(PACKAGE_HEADER_SIZE);
  package answer;
  package received(const_cast<BYTE*>(request.data()), static_cast<DWORD>(request.size()));
  answer.Init(reply.data(), PACKAGE_HEADER_SIZE, received.Command(), received.Sequence());
  if (!taken) reply[20] = 1;  // the status field
  return reply;
}

std::vector<BYTE> TakeJob(VoiceJobQueue& queue, const std::vector<BYTE>& request, DWORD peer) {
  std::optional<VoiceJob> job = ReadVoiceJob(request);
  const std::string command =
      Hex(package(const_cast<BYTE*>(request.data()), static_cast<DWORD>(request.size())).Command());
  if (!job) {
    Say("job " + command + " from " + Dotted(peer) + " refused: nothing this end speaks");
    return Answer(request, false);
  }
  std::string json = job->json;
  while (!json.empty() && json.back() == '\n') json.pop_back();
  Say("job " + command + " from " + Dotted(peer) + ": " + CutCharacters(json, kMostPrintedJson));
  if (!queue.Push(std::move(*job))) {
    Say("job " + command + " refused: " + std::to_string(kMostWaitingJobs) + " jobs wait already");
    return Answer(request, false);
  }
  return Answer(request, true);
}

}  // namespace

int main(int argc, char** argv) {
  const StopSignals stop;
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--address=A] [--port=N] [--service=A] [--service-port=N]\n", argv[0]);
    return 2;
  }
  // The speech library loads its engine from the current folder: the programs' own.
  std::filesystem::current_path(std::filesystem::read_symlink("/proc/self/exe").parent_path());
  Say(ChooseSoundDriver());

  VoiceJobQueue queue(kMostWaitingJobs);
  Speaker speaker(queue, WideToUtf8(AfxGetModulePath(L"voice-end")), Say);
  if (!speaker.Start()) {
    std::fprintf(stderr, "the speech library did not start: see its log in the program folder's log/\n");
    return 1;
  }
  JobPort port(options.address, options.port, kMostLinks,
               [&queue](const std::vector<BYTE>& request, DWORD peer) { return TakeJob(queue, request, peer); });
  if (!port.Start()) {
    std::fprintf(stderr, "cannot listen on %s:%u\n", options.address.c_str(), options.port);
    return 1;
  }
  Say("takes jobs on " + options.address + ":" + std::to_string(port.Port()));
  const std::string service = WideToUtf8(options.service) + ":" + std::to_string(options.servicePort);
  VoiceEndHello hello(options.service, options.servicePort, inet_addr(options.address.c_str()),
                      [&service](bool registered) {
                        Say(registered ? "registered with the voice service at " + service
                                       : "the voice service at " + service + " does not answer; trying every 5 s");
                      });
  hello.Start();
  stop.Wait();
  Say("stopping");
  hello.Stop();
  port.Stop();
  speaker.Stop();
  return 0;
}
