#pragma once
#include <win/types.h>

// The service this plug-in runs in the core library's service host.
int PluginServiceInfo(wchar_t* serviceName, wchar_t* displayName, wchar_t* objectName);
// Runs until the host's stop handle is signalled; returns 0.
int PluginServiceProc(HANDLE hostStop);
