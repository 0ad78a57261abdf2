/*
 * Turns the start parameters into an SDK code; a null text parses to an empty list and so is
 * refused like a missing appid.
 */
#include "../sdk_gate.h"

#include <speechsdk/msc.h>

#include "param_list.h"

namespace msc {

int StartWith(const char* params) {
  const auto list = ParseParams(params);
  const auto appid = list.find("appid");
  return appid == list.end() || appid->second.empty() ? MSC_ERROR_NO_LICENSE : MSC_SUCCESS;
}

}  // namespace msc
