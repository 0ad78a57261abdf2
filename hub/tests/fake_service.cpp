// A service plug-in that only waits for its stop, for tests of the service host.
#include <win/sync.h>

#include <cwchar>

extern "C" __attribute__((visibility("default"))) int AfxGetServiceInfo(wchar_t* serviceName, wchar_t* displayName,
                                                                        wchar_t* objectName) {
  std::wcscpy(serviceName, L"fakesvc");
  std::wcscpy(displayName, L"Fake service");
  std::wcscpy(objectName, L"Global\\{fake-service-object}");
  return 0;
}

extern "C" __attribute__((visibility("default"))) int AfxSeviceProc(HANDLE stop) {
  WaitForSingleObject(stop, INFINITE);
  return 0;
}
