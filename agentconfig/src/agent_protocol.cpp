/*
 * Builds the request datagrams, then judges and decodes the replies. A request goes through a
 * RequestWriter, which lays out a package in a fixed buffer and copies out just the bytes used. On
 * the way back RejectReason looks at the header alone, and ReadReply, meant for data that passed
 * it, picks the body fields by the command that was asked.
 */
#include "agent_protocol.h"

#include <merix/package_header.h>
#include <net/package.h>
#include <win/format.h>

#include <cstring>
#include <stdexcept>

namespace agentconfig {
namespace {

class RequestWriter {
 public:
  // The package writes into m_buffer, so the vector must keep its size and storage while m_pkg is
  // in use.
  explicit RequestWriter(DWORD command) : m_buffer(kRequestBytes, 0) {
    m_pkg.Init(m_buffer.data(), kRequestBytes, command, 0);
  }
  package& Pkg() { return m_pkg; }
  std::unique_ptr<AgentRequest> Finish(DWORD command) {
    auto request = std::make_unique<AgentRequest>();
    request->command = command;
    request->bytes.assign(m_buffer.begin(), m_buffer.begin() + m_pkg.Length());
    return request;
  }

 private:
  std::vector<BYTE> m_buffer;
  package m_pkg;
};

// The commands whose header answers a request: queued requests are echoed, the state queries
// answer with their own command or the "connected" result.
bool AnswersRequest(DWORD replyCommand, DWORD requestCommand) {
  if (replyCommand == requestCommand) return true;
  // The state queries accept a second answer: 0xB04 takes 0xB04 or 0xB09, while a test, 0xB05,
  // takes just 0xB05 and has its result in the body.
  if (requestCommand == CMD_DB_STATE) return replyCommand == RESULT_DB_CONNECTED;
  if (requestCommand == CMD_SERVER_STATE) return replyCommand == RESULT_SERVER_CONNECTED;
  return false;
}

DWORD HeaderU32(const BYTE* data, size_t offset) {
  DWORD v;
  // memcpy reads the field at any alignment; the caller makes sure that four bytes exist at the
  // offset.
  std::memcpy(&v, data + offset, 4);
  return v;
}

}  // namespace

std::unique_ptr<AgentRequest> MakeRequest(DWORD command) {
  RequestWriter writer(command);
  return writer.Finish(command);
}

std::unique_ptr<AgentRequest> MakeTestRequest(const TestFields& f) {
  RequestWriter writer(CMD_TEST_CONNECTION);
  try {
    package& pkg = writer.Pkg();
    // The order of these writes is the order of the fields in the datagram.
    pkg.WriteU32(static_cast<DWORD>(f.product));
    pkg.WriteU32(static_cast<DWORD>(f.type));
    pkg.WriteU32(static_cast<DWORD>(f.linkMode));
    for (const std::wstring* text : {&f.address, &f.user, &f.password, &f.dbName, &f.accessPath})
      pkg.WriteWStr(text->c_str());
  } catch (const std::out_of_range&) {
    return nullptr;
  }
  return writer.Finish(CMD_TEST_CONNECTION);
}

std::unique_ptr<AgentRequest> MakeConnectRequest(const std::wstring& serverAddress) {
  RequestWriter writer(CMD_CONNECT_SERVER);
  writer.Pkg().WriteWStr(serverAddress.substr(0, kServerAddressChars).c_str());
  return writer.Finish(CMD_CONNECT_SERVER);
}

std::wstring RejectReason(const BYTE* data, size_t length, DWORD requestCommand) {
  // The length check comes first, since the header reads below would run past a shorter buffer.
  if (length < PACKAGE_HEADER_SIZE) return FormatWide(L"short datagram(len=%d)", static_cast<int>(length));
  if (HeaderU32(data, 0) != PACKAGE_MAGIC) return L"bad magic";
  if (HeaderU32(data, 4) != length)
    return FormatWide(L"length %u differs from %d received", HeaderU32(data, 4), static_cast<int>(length));
  const DWORD command = HeaderU32(data, 8);
  if (!AnswersRequest(command, requestCommand))
    return FormatWide(L"command 0x%X does not answer 0x%X", command, requestCommand);
  return L"";
}

AgentReply ReadReply(const BYTE* data, size_t length, DWORD requestCommand) {
  AgentReply reply;
  std::vector<BYTE> copy(data, data + length);
  package pkg(copy.data(), static_cast<DWORD>(length));
  reply.command = pkg.Command();
  wchar_t text[1024] = {};
  try {
    switch (requestCommand) {
      case CMD_DB_STATE:
        return reply;
      case CMD_SERVER_STATE:
        if (reply.command == RESULT_SERVER_CONNECTED) pkg.ReadWStr32(text);
        break;
      default:
        reply.result = pkg.ReadU32();
        // A text is read after the result in three cases: a failed apply, a failed test and a
        // successful connect.
        if ((requestCommand == CMD_APPLY_SETTINGS && reply.result == RESULT_APPLY_FAILED) ||
            (requestCommand == CMD_TEST_CONNECTION && reply.result != RESULT_DB_CONNECTED))
          pkg.ReadWStr1023(text);
        else if (requestCommand == CMD_CONNECT_SERVER && reply.result == RESULT_SERVER_CONNECTED)
          pkg.ReadWStr32(text);
    }
  } catch (const std::out_of_range&) {
    // The result may have been read before the text overran; it is kept, and text stays empty.
    reply.textValid = false;
    return reply;
  }
  reply.text = text;
  return reply;
}

}  // namespace agentconfig
