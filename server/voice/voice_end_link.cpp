#include <server/voice/voice_end_link.h>

#include <server/voice/voice_json.h>
#include <server/voice/voice_registry.h>

#include <merix/text.h>
#include <net/package.h>

namespace merix {

VoiceEndLink::VoiceEndLink(VoiceRegistry& registry, WORD port) : m_registry(registry), m_port(port) {}

bool VoiceEndLink::PushToVoiceEnd(const std::string& json, DWORD command) {
  const std::vector<BYTE> job = BuildTextPackage(command, 0, nullptr, json);
  wchar_t dotted[20];
  AfxIpToText(m_registry.GetVoiceEndIp(), dotted, 20);
  std::unique_ptr<BYTE[]> reply;
  DWORD replyLength = 0;
  AutoLock link(m_link.Lock());
  if (!m_link.IsOpen() && m_link.ConnectServer(dotted, m_port) != 0) return false;
  if (!m_link.ExeCmd2(static_cast<DWORD>(job.size()), job.data(), reply, replyLength)) return false;
  return package(reply.get(), replyLength).IsStatusOk();
}

}  // namespace merix
