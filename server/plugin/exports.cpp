#include <server/plugin/plugin.h>

// The two entry points the service host looks up; nothing else leaves the plug-in.
extern "C" __attribute__((visibility("default"))) int AfxGetServiceInfo(wchar_t* serviceName, wchar_t* displayName,
                                                                        wchar_t* objectName) {
  return PluginServiceInfo(serviceName, displayName, objectName);
}

extern "C" __attribute__((visibility("default"))) int AfxSeviceProc(HANDLE hostStop) {
  return PluginServiceProc(hostStop);
}
