#include <server/voice/voice_sev.h>

#include <server/json/json_body.h>
#include <server/voice/voice_commands.h>
#include <server/voice/voice_json.h>

#include <merix/log.h>

#include <string>

namespace merix {

namespace {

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

void CVoiceSev::doTransferMonitor(INetModule* module, SOCKET connection, package& request, package& reply) {
  reply.WriteU32(NowSeconds());
  try {
    const Json::Value body = ReadJsonRequest(request);
    SOCKET socket = INVALID_SOCKET;
    DWORD ip = 0;
    module->GetConnInfo(connection, &socket, &ip);
    const DWORD now = NowSeconds();
    const bool isCall = request.Command() == CMD_CALLADMIN;
    const std::string json =
        isCall ? BuildCallAdminJson(JsonText(body, "host_name"), JsonText(body, "txt"), now)
               : BuildChatMsgJson(std::to_string(ip), JsonText(body, "msg_host"), now, JsonText(body, "msg_txt"));
    const std::vector<BYTE> datagram = BuildTextPackage(request.Command(), 0, &ip, json);
    FanOutToMonitors(datagram.data(), static_cast<DWORD>(datagram.size()));

    if (isCall) {
      const MonitorOptions settings = CopySettings();
      if (settings.needcastip) {
        const std::string job = BuildCallAdminVoiceJson(settings, JsonText(body, "host_name"), JsonText(body, "txt"));
        PushToVoiceEnd(job, CMD_CALLADMIN_VOICE);
      }
    }
  } catch (...) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::doTransferMonitor catch(...)");
  }
}

void CVoiceSev::FanOutToMonitors(const BYTE* datagram, DWORD length) {
  AutoLock lock(m_monitorLock);
  for (const DWORD ip : m_monitors) m_udp.SendUdpNotify(length, ip, datagram);
}

void CVoiceSev::doTransferClient(INetModule* module, SOCKET, package& request, package&) {
  try {
    const Json::Value body = ReadJsonRequest(request);
    const std::string ipText = JsonText(body, "msg_ip");
    const std::string host = JsonText(body, "msg_host");
    const std::string txt = JsonText(body, "msg_txt");
    const std::shared_ptr<tagClientInfo> client = FindClient(leadingAddress(ipText));
    if (!client) return;
    SOCKET target = INVALID_SOCKET;
    {
      AutoLock lock(m_clientLock);
      if (client->connected) target = client->socket;
    }
    if (target == INVALID_SOCKET) return;
    const std::string json = BuildChatMsgJson(ipText, host, NowSeconds(), txt);
    // The seat acknowledges with the console's sequence.
    const std::vector<BYTE> forward = BuildTextPackage(CMD_SENDMSG2CLIENT, request.Sequence(), nullptr, json);
    module->Send(target, forward.data(), static_cast<DWORD>(forward.size()));
    AfxLogWrite(AfxGetProgramLog(), L"客户端转发套接字：%u", static_cast<unsigned>(target));
  } catch (...) {
    AfxLogWrite(AfxGetProgramLog(), L"CVoiceSev::doTransferClient catch(...)");
  }
}

}  // namespace merix
