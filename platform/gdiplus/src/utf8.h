#pragma once
// Wide (UCS-4) text to and from the UTF-8 that Cairo, Pango and fontconfig speak.
#include <string>
#include <string_view>

namespace Gdiplus::detail {

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);

}  // namespace Gdiplus::detail
