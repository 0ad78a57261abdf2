#pragma once
#include <string>
#include <sys/types.h>

// What a running service host leaves in the program's "run" folder: a lock
// file named after the service's object name, held while the host runs (a
// second host for the same object refuses to start), and a record by service
// name that service control reads.
struct ServiceRecord {
  pid_t pid = 0;
  std::string executable;
  std::string objectName;
};

std::string RunFolder();
std::string LockPathForObject(const std::string& objectName);
std::string RecordPathForService(const std::string& serviceName);

// Takes the object's lock; -1 when another process holds it.
int AcquireObjectLock(const std::string& objectName);
// True while some process holds the object's lock.
bool IsObjectLocked(const std::string& objectName);

bool WriteServiceRecord(const std::string& serviceName, const ServiceRecord& record);
bool ReadServiceRecord(const std::string& serviceName, ServiceRecord& record);
void RemoveServiceRecord(const std::string& serviceName);

std::string OwnExecutable();
