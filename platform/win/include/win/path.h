// Paths as the system writes them (backslashes, wchar_t) to the platform's form (slashes, UTF-8).
#pragma once

#include <string>
#include <string_view>

std::string PathToNative(std::wstring_view path);
std::wstring PathFromNative(std::string_view path);
