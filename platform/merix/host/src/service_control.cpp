/*
 * Starts and stops services from outside their process, and ends processes by image name. Starting
 * and stopping go through the service's record and its object lock: the record gives the program,
 * the pid and the object name, while the held lock tells that the service runs. A start spawns the
 * program and does not wait for the lock; a stop sends SIGTERM and waits until the lock is free.
 * Ending by image name uses neither and searches /proc.
 */
#include <merix/host/service_host.h>

#include "service_record.h"

#include <win/unicode.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

constexpr auto kStopWait = std::chrono::seconds(30);

std::string withoutExe(std::string name) {
  // The name must be longer than the suffix, so "Hub.EXE" becomes "Hub" but a bare ".exe" stays.
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool spawnDetached(const std::string& executable) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // In a session of its own the child is not reached by Ctrl-C or a hangup of the caller's
  // terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  char* const argv[] = {const_cast<char*>(executable.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0;
}

}  // namespace

bool AfxStartService(const wchar_t* serviceName) {
  const std::string name = WideToUtf8(serviceName);
  ServiceRecord record;
  const bool known = ReadServiceRecord(name, record);
  if (known && IsObjectLocked(record.objectName)) return true;  // already running
  // A service is run by the hub program of the same name beside us.
  const std::string executable = known ? record.executable : folderOf(OwnExecutable()) + "/" + name;
  // True here means that the process was spawned, not that the service already holds its lock.
  return spawnDetached(executable);
}

bool AfxStopService(const wchar_t* serviceName) {
  const std::string name = WideToUtf8(serviceName);
  ServiceRecord record;
  // A record can outlive a killed host and its pid can be reused, so SIGTERM is sent only while
  // the object's lock is held.
  if (!ReadServiceRecord(name, record) || record.pid == getpid() || !IsObjectLocked(record.objectName)) return false;
  if (kill(record.pid, SIGTERM) != 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + kStopWait;
  while (IsObjectLocked(record.objectName)) {
    // After 30 seconds the result is false, although the signal was sent and the service may still
    // end later.
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

int AfxEndImageProcesses(const wchar_t* imageName) {
  const std::string image = withoutExe(WideToUtf8(imageName));
  const pid_t self = getpid();
  int ended = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    // Entries that are not processes, such as "self", convert to 0 and are skipped here.
    if (pid <= 0 || pid == self) continue;
    char target[4096];
    const std::string link = std::string("/proc/") + entry->d_name + "/exe";
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string file = baseName(std::string(target, static_cast<size_t>(n)));
    const std::string deleted = " (deleted)";
    // Linux adds this suffix to the link once the program file is removed or replaced; without the
    // cut, such a process would not match.
    if (file.size() > deleted.size() && file.ends_with(deleted)) file.resize(file.size() - deleted.size());
    if (strcasecmp(withoutExe(file).c_str(), image.c_str()) == 0 && kill(pid, SIGKILL) == 0) ++ended;
  }
  closedir(proc);
  return ended;
}
