// The port table: every port the services, the console and their peers use, with its default and
// its key in the section "config" of the configuration store.
#pragma once

#include <win/types.h>

constexpr WORD kVoiceServicePort = 6999;  // the voice service, TCP
constexpr WORD kMonitorPushPort = 7777;   // the consoles' push listener, UDP
constexpr WORD kVoiceEndPort = 7779;      // the voice end's jobs, TCP
constexpr WORD kCloudServicePort = 6998;  // the cloud service, TCP
constexpr WORD kRemoteDbPort = 5762;      // the remote database module, TCP
constexpr WORD kDisklessPort = 5765;      // the diskless-boot servers, TCP
constexpr WORD kDiscoveryPort = 5560;     // the server's announcement, UDP broadcast
constexpr WORD kSeatAgentPort = 5767;     // a seat's agent: power requests, UDP
constexpr WORD kEvasionPushPort = 5598;   // the consoles' evasion-list listener, UDP

enum class ServicePort { Voice, MonitorPush, VoiceEnd, Cloud, RemoteDb, Diskless, Discovery, EvasionPush, SeatAgent };

// The port as configured: the key of the section "config" ("voiceport", "monitorport",
// "voiceendport", "cloudport", "dbport", "disklessport", "discoveryport", "evasionport",
// "seatagentport"), else the default. The
// cloud ports can also be moved by an environment variable (TOLVANE_CLOUD_PORT, TOLVANE_DB_PORT,
// TOLVANE_DISKLESS_PORT, TOLVANE_DISCOVERY_PORT), which wins, so that tests run beside one another.
WORD ConfiguredPort(ServicePort port);

// The address the services listen on, in network byte order: loopback alone while the server
// address ("serverip") is a loopback address, so that a machine set up for itself is not reachable
// from the network; every address otherwise.
DWORD ServiceListenAddress(const wchar_t* serverAddress);
