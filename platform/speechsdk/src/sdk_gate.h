// Each SDK library opens its sessions only after its own start call
// (login for the newer one, init for the older one).
#ifndef SPEECHSDK_SDK_GATE_H
#define SPEECHSDK_SDK_GATE_H

namespace msc {

bool SdkReady();

// The start call's check: the parameters must name an app id.
int StartWith(const char* params);

}  // namespace msc

#endif
