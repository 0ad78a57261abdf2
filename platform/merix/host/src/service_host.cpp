/*
 * Runs the service of one plug-in in the foreground. The arguments choose the plug-in, which names
 * its service and object, and the object's lock admits one host at a time. Under the lock the host
 * clears leftover files, creates the stop event, starts the signal watcher, writes the record and
 * calls the service procedure with the event. When that call returns, the service files and the
 * record are removed, and the lock is given up last.
 */
#include <merix/host/service_host.h>

#include "plugin_library.h"
#include "service_record.h"
#include "stop_signals.h"

#include <merix/paths.h>
#include <win/sync.h>
#include <win/unicode.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr const char* kDefaultPlugin = "tolvanesev.so";

std::string besideOwnExecutable(const char* file) {
  std::string folder = OwnExecutable();
  // The slash is kept: "/opt/hub/x" gives "/opt/hub/". Without a slash, npos + 1 wraps to 0 and
  // the folder becomes empty.
  folder.resize(folder.rfind('/') + 1);
  return folder + file;
}

void removeServiceFiles(const std::vector<std::wstring>& files) {
  std::error_code ignored;
  // The error_code overload does not throw for a file that cannot be removed, so the loop goes on
  // to the next.
  for (const std::wstring& file : files) std::filesystem::remove(WideToUtf8(AfxGetModulePath(file.c_str())), ignored);
}

int runService(PluginLibrary& plugin, const std::vector<std::wstring>& serviceFiles) {
  wchar_t serviceName[kServiceTextSize] = {};
  wchar_t displayName[kServiceTextSize] = {};
  wchar_t objectName[kServiceTextSize] = {};
  plugin.getServiceInfo(serviceName, displayName, objectName);
  const std::string service = WideToUtf8(serviceName);
  const std::string object = WideToUtf8(objectName);

  // The lock comes before the cleanup below, which would otherwise delete the files of a host that
  // is still running.
  const int lock = AcquireObjectLock(object);
  if (lock < 0) {
    std::fprintf(stderr, "sorvanehub: the service %s is already running\n", service.c_str());
    return 1;
  }
  removeServiceFiles(serviceFiles);  // left by a host that was killed
  // Manual reset: once set, the event stays signalled for every wait on it, however late.
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  int exitCode = 1;
  if (stop) {
    StopSignals signals(stop);
    WriteServiceRecord(service, {getpid(), OwnExecutable(), object});
    std::fprintf(stderr, "sorvanehub: %s (%s) running, pid %d; stop with Ctrl-C or SIGTERM\n", service.c_str(),
                 WideToUtf8(displayName).c_str(), static_cast<int>(getpid()));
    plugin.serviceProc(stop);
    removeServiceFiles(serviceFiles);
    RemoveServiceRecord(service);
    CloseHandle(stop);
    exitCode = 0;
  }
  // Closing the descriptor releases the lock, and only then can another host start for this
  // object.
  close(lock);
  return exitCode;
}

}  // namespace

int AfxServiceHostUsage(bool asked) {
  std::fputs(
      "usage: sorvanehub [-plugin <file>]\n"
      "  runs the service of the plug-in (default tolvanesev.so beside the program)\n"
      "  in the foreground until SIGINT, SIGTERM or SIGHUP\n"
      "  sorvanehub -autoupdate | -m <ip> <port> <c> | -u <c>\n",
      asked ? stdout : stderr);
  return asked ? 0 : 2;
}

int AfxServiceHostMain(int reserved, int argc, wchar_t** argv) { return AfxServiceHostMain(reserved, argc, argv, {}); }

int AfxServiceHostMain(int /*reserved*/, int argc, wchar_t** argv, const std::vector<std::wstring>& serviceFiles) {
  std::string pluginPath;
  if (argc == 1)
    pluginPath = besideOwnExecutable(kDefaultPlugin);
  else if (argc == 3 && std::wstring(argv[1]) == L"-plugin")
    pluginPath = WideToUtf8(argv[2]);
  else
    return AfxServiceHostUsage();

  PluginLibrary plugin;
  if (!plugin.Load(pluginPath)) {
    std::fprintf(stderr, "sorvanehub: cannot load the plug-in: %s\n", plugin.error().c_str());
    return 1;
  }
  return runService(plugin, serviceFiles);
}
