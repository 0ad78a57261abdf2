// The persons and places offered by the voice-call panel's two choice boxes, in display order.
#pragma once

#include <array>

inline constexpr std::array<const wchar_t*, 7> kCallPersons = {L"网管",   L"技术员", L"领班", L"主管",
                                                               L"服务员", L"保洁员", L"店长"};
inline constexpr std::array<const wchar_t*, 3> kCallPlaces = {L"服务台", L"客户机", L"控制台"};
