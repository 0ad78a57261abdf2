// Start and end calls of the newer SDK library.
#include <speechsdk/msc.h>

#include <atomic>

#include "sdk_gate.h"

namespace {
std::atomic<bool> g_logged_in{false};
}

bool msc::SdkReady() { return g_logged_in; }

extern "C" {

int MSPLogin(const char*, const char*, const char* params) {
  const int code = msc::StartWith(params);
  if (code == MSC_SUCCESS) g_logged_in = true;
  return code;
}

int MSPLogout(void) {
  g_logged_in = false;
  return MSC_SUCCESS;
}

}  // extern "C"
