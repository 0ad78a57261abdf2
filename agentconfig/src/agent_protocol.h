// The datagrams exchanged with the billing agent on UDP 5599: requests built in a 1024-byte
// package, and the checks a datagram passes before it counts as the answer to a request.
#pragma once

#include <win/types.h>

#include <memory>
#include <string>
#include <vector>

namespace agentconfig {

constexpr DWORD CMD_APPLY_SETTINGS = 0xB01;
constexpr DWORD CMD_DB_STATE = 0xB04;
constexpr DWORD CMD_TEST_CONNECTION = 0xB05;
constexpr DWORD CMD_CONNECT_SERVER = 0xB06;
constexpr DWORD CMD_SERVER_STATE = 0xB0B;
constexpr DWORD CMD_DISCONNECT_SERVER = 0xB0C;

constexpr DWORD RESULT_SERVER_CONNECTED = 0xB07;
constexpr DWORD RESULT_SERVER_FAILED = 0xB08;
constexpr DWORD RESULT_DB_CONNECTED = 0xB09;
constexpr DWORD RESULT_APPLIED = 0xB0E;
constexpr DWORD RESULT_APPLY_FAILED = 0xB0F;

constexpr DWORD kRequestBytes = 1024;
constexpr DWORD kReplyBytes = 1024;
constexpr int kServerAddressChars = 31;

struct AgentRequest {
  DWORD command = 0;
  std::vector<BYTE> bytes;  // the whole datagram
};

struct TestFields {
  int product = 0;
  int type = 0;
  int linkMode = 0;
  std::wstring address, user, password, dbName, accessPath;
};

std::unique_ptr<AgentRequest> MakeRequest(DWORD command);
// Null when the texts do not fit the request's 1024 bytes.
std::unique_ptr<AgentRequest> MakeTestRequest(const TestFields& fields);
std::unique_ptr<AgentRequest> MakeConnectRequest(const std::wstring& serverAddress);

// Why a datagram is not the answer; empty when it is.
std::wstring RejectReason(const BYTE* data, size_t length, DWORD requestCommand);

struct AgentReply {
  DWORD command = 0;      // the header's command
  DWORD result = 0;       // the u32 at offset 40 of replies to queued requests
  std::wstring text;      // the string field, when the reply carries one
  bool textValid = true;  // false when the string field overran its bound or the datagram
};

// Reads a checked datagram as the answer to requestCommand.
AgentReply ReadReply(const BYTE* data, size_t length, DWORD requestCommand);

}  // namespace agentconfig
