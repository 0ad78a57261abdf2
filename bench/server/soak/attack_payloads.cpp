#include "attack_payloads.h"

#include <merix/package_header.h>
#include <net/package.h>
#include <net/protocol/cloud_commands.h>
#include <net/protocol/voice_commands.h>

#include <cstring>
#include <string>

namespace {

// Commands no service knows: answered with an error reply.
constexpr DWORD kUnknownVoiceCommand = 0xA0FE, kUnknownCloudCommand = 0x0FFF;
// Requests that UnreadReplies writes back to back in one send.
constexpr int kRequestsPerPayload = 256;
constexpr int kSeatNameBytes = 1023;
// What a begun package's connection sends after the header before it closes.
constexpr size_t kBegunBodyBytes = 100;
// The hub answers a chunk request with this much of the file from the offset asked.
constexpr DWORD kHubChunkBytes = 61440;

void Append(loopback::Bytes& to, const loopback::Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// A request any address may send that has a reply: the seat's settings, the updater's list of
// the billing agent's files (an empty folder).
loopback::Bytes AnsweredRequest(Service service) {
  const DWORD command = service == Service::Voice ? DWORD{CMD_QUERY_CLIENTSET} : DWORD{merix::CMD_ASSIST_UPDATE_LIST};
  return loopback::Request(command, 1);
}

loopback::Bytes SeatHello(const std::string& name) { return loopback::Request(CMD_CLIENT_HELLO, 1, &name); }

loopback::Bytes IncompletePackage() {
  loopback::Bytes bytes(PACKAGE_MAX_LENGTH - 1, 0);
  const loopback::Bytes header = loopback::RawHeader(PACKAGE_MAGIC, PACKAGE_MAX_LENGTH);
  std::memcpy(bytes.data(), header.data(), header.size());
  return bytes;
}

// The header of a 1 MiB package and the first bytes of its body.
loopback::Bytes BegunPackage() {
  loopback::Bytes bytes = loopback::RawHeader(PACKAGE_MAGIC, PACKAGE_MAX_LENGTH);
  bytes.resize(bytes.size() + kBegunBodyBytes, 0);
  return bytes;
}

// A request for each whole chunk of the chunked update file, one after another.
loopback::Bytes ChunkRequests() {
  const std::string ascii = kChunkedUpdateFile;
  const std::wstring name(ascii.begin(), ascii.end());
  loopback::Bytes bytes;
  for (DWORD offset = 0; offset + kHubChunkBytes <= kChunkedUpdateMib * DWORD{1 << 20}; offset += kHubChunkBytes) {
    loopback::Bytes request(PACKAGE_HEADER_SIZE + 4 + 2 * (name.size() + 1) + 4);
    package p;
    p.Init(request.data(), static_cast<DWORD>(request.size()), merix::CMD_MONITOR_UPDATE_CHUNK, 1);
    p.WriteWStr(name.c_str());
    p.WriteU32(offset);
    Append(bytes, request);
  }
  return bytes;
}

// Commands only a console may send, from an address that is none; an unknown command; on the
// voice service a seat's hello (its close is logged); last a header with a wrong magic.
loopback::Bytes LogFlood(Service service, int address) {
  loopback::Bytes bytes;
  if (service == Service::Voice) {
    Append(bytes, loopback::Request(CMD_QUERY_SYSSET, 1));
    Append(bytes, loopback::Request(kUnknownVoiceCommand, 1));
    Append(bytes, SeatHello("FLOOD-" + std::to_string(address)));
  } else {
    Append(bytes, loopback::Request(merix::CMD_QUERY_EVASION, 1));
    Append(bytes, loopback::Request(kUnknownCloudCommand, 1));
  }
  Append(bytes, loopback::RawHeader(0xBAD0000u + static_cast<DWORD>(address), PACKAGE_HEADER_SIZE));
  return bytes;
}

}  // namespace

loopback::Bytes LogonRequest(DWORD passwordNumber) {
  loopback::Bytes bytes(PACKAGE_HEADER_SIZE + 4);
  package p;
  p.Init(bytes.data(), static_cast<DWORD>(bytes.size()), merix::CMD_GET_CLIENT_PWD, 1);
  p.WriteU32(passwordNumber);
  return bytes;
}

const AttackTraits& TraitsOf(AttackKind kind) {
  // repeats, waitsForReply, reads, smallReceiveBuffer, sweeps, closesOnceSent, reconnectAfterMs
  static const AttackTraits unread{true, false, false, true, false, false, 200};
  static const AttackTraits incomplete{false, false, false, true, false, false, 200};
  static const AttackTraits seatRecords{false, true, true, false, true, false, 200};
  static const AttackTraits places{false, false, true, false, false, false, 200};
  static const AttackTraits pingPong{false, true, true, false, false, false, 200};
  static const AttackTraits logFlood{false, false, true, false, false, false, 0};
  static const AttackTraits begunStorm{false, false, false, false, false, true, 0};
  switch (kind) {
    case AttackKind::UnreadReplies:
    case AttackKind::UnreadChunks:
      return unread;
    case AttackKind::BegunStorm:
    case AttackKind::Reconnects:
      return begunStorm;
    case AttackKind::Incomplete:
      return incomplete;
    case AttackKind::SeatRecords:
      return seatRecords;
    case AttackKind::Places:
      return places;
    case AttackKind::LogFlood:
      return logFlood;
    case AttackKind::UpdateList:
    case AttackKind::Logon:
      break;
  }
  return pingPong;
}

loopback::Bytes AttackPayload(const AttackJob& job, int address) {
  switch (job.kind) {
    case AttackKind::UnreadReplies: {
      loopback::Bytes bytes;
      for (int i = 0; i < kRequestsPerPayload; ++i) Append(bytes, AnsweredRequest(job.service));
      return bytes;
    }
    case AttackKind::Incomplete:
      return IncompletePackage();
    case AttackKind::SeatRecords: {
      std::string name = "SEAT-" + std::to_string(address) + "-";
      name.resize(kSeatNameBytes, 'x');
      return SeatHello(name);
    }
    case AttackKind::Places:
    case AttackKind::Reconnects:
      return AnsweredRequest(job.service);
    case AttackKind::UpdateList:
      return loopback::Request(merix::CMD_MONITOR_UPDATE_LIST, 1);
    case AttackKind::Logon:
      return LogonRequest(0x5EED0000u + static_cast<DWORD>(address));
    case AttackKind::LogFlood:
      return LogFlood(job.service, address);
    case AttackKind::BegunStorm:
      return BegunPackage();
    case AttackKind::UnreadChunks:
      return ChunkRequests();
  }
  return {};
}
