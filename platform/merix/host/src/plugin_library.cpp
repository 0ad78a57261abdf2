/*
 * Loads a service plug-in and looks up its two entry points; the destructor unloads the library,
 * so the function pointers must not be used after it.
 */
#include "plugin_library.h"

#include <dlfcn.h>

PluginLibrary::~PluginLibrary() {
  if (m_handle) dlclose(m_handle);
}

bool PluginLibrary::Load(const std::string& path) {
  // RTLD_NOW makes an unresolved function fail here instead of at its first call.
  m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m_handle) {
    const char* reason = dlerror();
    m_error = reason ? reason : path;
    return false;
  }
  getServiceInfo = reinterpret_cast<AfxGetServiceInfoFn>(dlsym(m_handle, "AfxGetServiceInfo"));
  serviceProc = reinterpret_cast<AfxSeviceProcFn>(dlsym(m_handle, "AfxSeviceProc"));
  if (!getServiceInfo || !serviceProc) {
    m_error = path + ": AfxGetServiceInfo or AfxSeviceProc not exported";
    return false;
  }
  return true;
}
