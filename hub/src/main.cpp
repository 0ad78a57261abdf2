#include "hub_command.h"

#include <merix/descriptors.h>
#include <merix/host/service_host.h>
#include <merix/log.h>
#include <merix/paths.h>

#include <win/thread.h>
#include <win/unicode.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The plug-in's services say in these files of the program folder which ports they listen on.
const std::vector<std::wstring> kPortFiles = {L"VoiceSev.port", L"CloudSev.port"};

std::wstring ownFileName() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string file(path, n > 0 ? static_cast<size_t>(n) : 0);
  return Utf8ToWide(file.substr(file.rfind('/') + 1));
}

bool RestartOwnService() {
  const auto own = OwnServiceForFile(ownFileName());
  if (!own) return false;
  AfxStopService(own->serviceName.c_str());
  AfxEndImageProcesses(own->imageName.c_str());
  Sleep(2000);
  AfxStartService(own->serviceName.c_str());
  return true;
}

// A control request is the core library's to carry out, which records it in the hub's log: the line
// says so, and where, since the program folder is the program file's own unless TOLVANE_HOME names
// another.
int ReportControlRequest(const HubCommand& command, int code) {
  const std::string request = WideToUtf8(ControlRequestText(command));
  const std::string log = WideToUtf8(AfxGetModulePath(L"log/sorvanehub.log"));
  if (code == 0)
    std::printf("%s: recorded in %s\n", request.c_str(), log.c_str());
  else
    std::fprintf(stderr, "%s: not recorded, %s cannot be written\n", request.c_str(), log.c_str());
  return code;
}

// Every connection the services take is a descriptor: the hub may open as many as the system lets
// it, and the services share them out (AfxNetModuleConnectionShare).
void RaiseDescriptorLimit() {
  const DescriptorLimit limit = AfxRaiseDescriptorLimit();
  // Closed again at once: the plug-in's log is to be the program log.
  HANDLE log = AfxLogOpen(L"sorvanehub");
  AfxLogWrite(log, L"open descriptors: the limit is the hard limit, %u (it was %u)", static_cast<unsigned>(limit.now),
              static_cast<unsigned>(limit.before));
  AfxLogClose(&log);
}

int wmain(int argc, wchar_t** argv) {
  AfxInstallCrashFilter();
  const HubCommand command = ParseHubCommand(argc, argv);
  switch (command.kind) {
    case HubCommand::AutoUpdate:
      RestartOwnService();
      return 0;
    case HubCommand::ControlM:
      return ReportControlRequest(command,
                                  AfxHubControlM(command.ipv4, command.port, command.character, 67, 0, 100, 0));
    case HubCommand::ControlU:
      return ReportControlRequest(command, AfxHubControlU(command.character, 0, 100, 0));
    case HubCommand::Help:
      return AfxServiceHostUsage(true);
    case HubCommand::Usage:
      return AfxServiceHostUsage();
    case HubCommand::Refused:
      std::fprintf(stderr, "%s\n", WideToUtf8(command.refusal).c_str());
      return 1;
    case HubCommand::ServiceHost:
      break;
  }
  // Only a start gets this far: a command line refused above leaves the program folder's log alone.
  RaiseDescriptorLimit();
  return AfxServiceHostMain(0, argc, argv, kPortFiles);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::wstring> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(Utf8ToWide(argv[i]));
  std::vector<wchar_t*> wideArgv;
  for (auto& text : texts) wideArgv.push_back(text.data());
  wideArgv.push_back(nullptr);
  return wmain(argc, wideArgv.data());
}
