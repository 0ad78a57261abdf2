// Start and end calls of the older SDK library.
#include <speechsdk/msc.h>

#include <atomic>

#include "sdk_gate.h"

namespace {
std::atomic<bool> g_initialised{false};
}

bool msc::SdkReady() { return g_initialised; }

extern "C" {

int QTTSInit(const char* configs) {
  const int code = msc::StartWith(configs);
  if (code == MSC_SUCCESS) g_initialised = true;
  return code;
}

int QTTSFini(void) {
  g_initialised = false;
  return MSC_SUCCESS;
}

}  // extern "C"
