// The SDK's parameter texts: "key = value, key2=value2", blanks around keys and
// values ignored.
#ifndef SPEECHSDK_PARAM_LIST_H
#define SPEECHSDK_PARAM_LIST_H

#include <map>
#include <string>

namespace msc {

using ParamList = std::map<std::string, std::string>;

ParamList ParseParams(const char* text);

}  // namespace msc

#endif
