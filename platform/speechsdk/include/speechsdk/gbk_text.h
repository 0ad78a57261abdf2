// Conversion between GBK (the ANSI code page of the callers) and UTF-8.
#ifndef SPEECHSDK_GBK_TEXT_H
#define SPEECHSDK_GBK_TEXT_H

#include <optional>
#include <string>

namespace gbk {

// Nothing when the input is not valid in its code page.
std::optional<std::string> ToUtf8(const std::string& gbk_text);
std::optional<std::string> FromUtf8(const std::string& utf8_text);

}  // namespace gbk

#endif
