/*
 * Keeps the files through which a service host and service control find each other. A running host
 * is known by an flock on an open descriptor, which the kernel drops when the process ends, so a
 * leftover lock file alone means nothing. The record is three lines of text, pid, executable and
 * object name, and the writer and reader must agree on that order.
 */
#include "service_record.h"

#include <merix/paths.h>
#include <win/unicode.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

// Object names such as "Global\{...}" become one file name.
std::string fileNameOf(std::string name) {
  for (char& c : name)
    if (c == '\\' || c == '/') c = '_';
  return name;
}

}  // namespace

std::string RunFolder() {
  const std::wstring folder = AfxGetModulePath(L"run");
  AfxCreateFolder(folder.c_str());
  return WideToUtf8(folder) + "/";
}

std::string LockPathForObject(const std::string& objectName) { return RunFolder() + fileNameOf(objectName) + ".lock"; }

std::string RecordPathForService(const std::string& serviceName) {
  return RunFolder() + fileNameOf(serviceName) + ".service";
}

int AcquireObjectLock(const std::string& objectName) {
  // O_CLOEXEC keeps a program started by the host from inheriting the descriptor and holding the
  // lock after the host ends.
  const int fd = open(LockPathForObject(objectName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool IsObjectLocked(const std::string& objectName) {
  const int fd = AcquireObjectLock(objectName);
  // A lock file that cannot be opened counts as locked too.
  if (fd < 0) return true;
  close(fd);
  return false;
}

bool WriteServiceRecord(const std::string& serviceName, const ServiceRecord& record) {
  const std::string path = RecordPathForService(serviceName);
  // The rename puts a finished file in place, so a reader finds the old record or the new one,
  // never half of one.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << record.pid << '\n' << record.executable << '\n' << record.objectName << '\n';
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool ReadServiceRecord(const std::string& serviceName, ServiceRecord& record) {
  std::ifstream in(RecordPathForService(serviceName));
  std::string pid;
  if (!std::getline(in, pid) || !std::getline(in, record.executable) || !std::getline(in, record.objectName))
    return false;
  record.pid = static_cast<pid_t>(std::atol(pid.c_str()));
  // Text that is no number gives 0, and kill() would take 0 or a negative pid as a process group.
  return record.pid > 0;
}

void RemoveServiceRecord(const std::string& serviceName) { unlink(RecordPathForService(serviceName).c_str()); }

std::string OwnExecutable() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}
