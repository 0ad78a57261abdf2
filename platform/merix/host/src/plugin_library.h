#pragma once
#include <merix/host/service_host.h>

#include <string>

// One loaded service plug-in with its two entry points.
class PluginLibrary {
 public:
  PluginLibrary() = default;
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  // False with a reason in error() when the file or an entry point is missing.
  bool Load(const std::string& path);
  const std::string& error() const { return m_error; }

  AfxGetServiceInfoFn getServiceInfo = nullptr;
  AfxSeviceProcFn serviceProc = nullptr;

 private:
  void* m_handle = nullptr;
  std::string m_error;
};
