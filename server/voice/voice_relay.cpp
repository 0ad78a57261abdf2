#include <server/voice/voice_relay.h>

#include <server/voice/voice_end_link.h>
#include <server/voice/voice_json.h>
#include <server/voice/relayed_texts.h>
#include <server/voice/voice_registry.h>
#include <server/voice/voice_settings_store.h>

#include <merix/log.h>
#include <net/json/json_body.h>
#include <net/package.h>
#include <net/protocol/command_builders.h>
#include <net/protocol/voice_commands.h>

#include <string>

namespace merix {

namespace {

std::string relayedTextOf(const Json::Value& body, const char* key) { return RelayedText(JsonText(body, key)); }

std::string relayedNameOf(const Json::Value& body, const char* key) { return RelayedName(JsonText(body, key)); }

// The leading decimal digits as an unsigned 32-bit number; 0 without digits.
DWORD leadingAddress(const std::string& text) {
  DWORD value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<DWORD>(c - '0');
  }
  return value;
}

}  // namespace

VoiceRelay::VoiceRelay(VoiceRegistry& registry, VoiceSettingsStore& settings, VoiceEndLink& voiceEnd,
                       size_t addressBound)
    : m_registry(registry), m_settings(settings), m_voiceEnd(voiceEnd), m_pace(addressBound) {}

void VoiceRelay::doTransferMonitor(INetModule* module, SOCKET connection, package& request, package& reply) {
  // One time for the seat's answer and the push, even when a second ends in between.
  const DWORD now = NowSeconds();
  reply.WriteU32(now);
  try {
    const Json::Value body = ReadJsonRequest(request);
    SOCKET socket = INVALID_SOCKET;
    DWORD ip = 0;
    // A seat is the address its connection comes from, whatever name it gives: the consoles key
    // their rows and address their replies by it, so nothing goes out without one.
    if (!module->GetConnInfo(connection, &socket, &ip) || ip == 0) {
      AfxLogNoise(AfxGetProgramLog(), L"CVoiceSev::doTransferMonitor->connection %lld has no address, dropped.",
                  static_cast<long long>(connection));
      return;
    }
    const bool isCall = request.Command() == CMD_CALLADMIN;
    std::string json;
    if (isCall)
      json = BuildCallAdminJson(relayedNameOf(body, "host_name"), relayedTextOf(body, "txt"), now);
    else
      BuildChatMsgJson(relayedNameOf(body, "msg_host"), std::to_string(ip), static_cast<int>(now),
                       relayedTextOf(body, "msg_txt"), json);
    // Read in full before the pace counts it: a request that cannot be read is no call.
    if (isCall ? !m_pace.CallGoesOut(ip, now, m_settings.SeatCallInterval()) : !m_pace.ChatGoesOut(ip, now)) return;
    const std::vector<BYTE> datagram = BuildTextPackage(request.Command(), 0, &ip, json);
    m_registry.FanOutToMonitors(datagram.data(), static_cast<DWORD>(datagram.size()));

    if (isCall) {
      const MonitorOptions settings = m_settings.CopySettings();
      if (settings.needcastip) {
        std::string job;
        BuildCallAdminVoiceJson(relayedTextOf(body, "txt"), settings, relayedNameOf(body, "host_name"), job);
        m_voiceEnd.PushToVoiceEnd(job, CMD_CALLADMIN_VOICE);
      }
    }
  } catch (...) {
    AfxLogNoise(AfxGetProgramLog(), L"CVoiceSev::doTransferMonitor catch(...)");
  }
}

void VoiceRelay::doTransferClient(INetModule* module, package& request) {
  // A seat acknowledges each forward with a bare header of the same command: nothing to relay.
  if (request.Length() <= PACKAGE_HEADER_SIZE) return;
  try {
    const Json::Value body = ReadJsonRequest(request);
    const std::string ipText = JsonText(body, "msg_ip");
    const std::string host = relayedNameOf(body, "msg_host");
    const std::string txt = relayedTextOf(body, "msg_txt");
    const SOCKET target = m_registry.ConnectedClientSocket(leadingAddress(ipText));
    if (target == INVALID_SOCKET) return;
    std::string json;
    BuildChatMsgJson(host, ipText, static_cast<int>(NowSeconds()), txt, json);
    // The seat acknowledges with the console's sequence.
    const std::vector<BYTE> forward = BuildTextPackage(CMD_SENDMSG2CLIENT, request.Sequence(), nullptr, json);
    module->Send(target, forward.data(), static_cast<DWORD>(forward.size()));
    AfxLogNoise(AfxGetProgramLog(), L"客户端转发套接字：%u", static_cast<unsigned>(target));
  } catch (...) {
    AfxLogNoise(AfxGetProgramLog(), L"CVoiceSev::doTransferClient catch(...)");
  }
}

}  // namespace merix
