// The core library's service host and service control, as the hub uses them.
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

// Entry points a service plug-in exports (C linkage). The three texts are
// written into buffers of kServiceTextSize units.
constexpr int kServiceTextSize = 260;
extern "C" {
typedef int (*AfxGetServiceInfoFn)(wchar_t* serviceName, wchar_t* displayName, wchar_t* objectName);
typedef int (*AfxSeviceProcFn)(HANDLE stopHandle);
}

// Runs the service host with the program's command line; returns the exit code.
// No argument (or "-plugin <file>") runs the plug-in's service in the
// foreground until SIGINT, SIGTERM or SIGHUP (one ignored at the start stays
// ignored); anything else is refused with exit code 2.
int AfxServiceHostMain(int reserved, int argc, wchar_t** argv);
// The same; the named files of the program folder, which the service writes
// for others while it serves (the ports it listens on), are removed before the
// service starts and once it has stopped, while this host holds the service's
// lock: none is left to be taken for a running service's.
int AfxServiceHostMain(int reserved, int argc, wchar_t** argv, const std::vector<std::wstring>& serviceFiles);
// Prints the usage of the hub's command line on stderr and returns 2, the exit code of a command
// line it does not take; asked for (--help), on stdout, and returns 0.
int AfxServiceHostUsage(bool asked = false);

// Service control by service name. Stopping never ends the calling process.
bool AfxStartService(const wchar_t* serviceName);
bool AfxStopService(const wchar_t* serviceName);
// Ends every other process whose program file carries this name (".exe" and
// case are ignored); returns how many were ended.
int AfxEndImageProcesses(const wchar_t* imageName);

// Control requests of the hub's "-m" and "-u" options; they are logged in the
// log "sorvanehub" and answered with exit code 0, or 1 when that log cannot be
// written. The address and the port come in network order.
int AfxHubControlM(DWORD ipv4, WORD port, DWORD character, int a, int b, int c, int d);
int AfxHubControlU(DWORD character, int a, int b, int c);

// Reports a fatal signal on stderr before the default action ends the process.
void AfxInstallCrashFilter();
