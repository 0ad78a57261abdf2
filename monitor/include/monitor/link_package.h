// The package a link sends for one queued request: the 40-byte header, for the idle-seat
// announcement the send time, then (with a body) u32 n, the n text bytes and a zero byte.
#pragma once

#include <monitor/net_cmd_item.h>

#include <vector>

// false, with nothing built, when the package would not fit the 65536-byte buffer.
bool BuildLinkPackage(const NetCmdItem& item, DWORD nowSeconds, std::vector<BYTE>& out);
