/*
 * Carries the traffic between the seat and the voice service over one shared link. Outgoing calls
 * and chat lines are turned into JSON, wrapped in a package and sent, and the outcome is kept with
 * the record in the store. Incoming packages enter through OnPacket, which updates the shared
 * settings or stores a front-desk message, then raises the matching event. ConnectAndHello has to
 * succeed first, since nothing else here opens the link.
 */
#include "seat_session.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <ctime>

#include <merix/config.h>
#include <merix/log.h>
#include <net/package.h>
#include <net/protocol/ports.h>
#include <net/protocol/voice_commands.h>
#include <net/text_conv.h>
#include <net/text_cut.h>

const wchar_t kCallAdminText[] = L"呼叫网管";

namespace {

bool SystemHostName(std::string& name) {
  // The buffer is zeroed and one byte is held back, because gethostname need not terminate a name
  // it had to shorten.
  char buffer[128] = {};
  if (gethostname(buffer, sizeof(buffer) - 1) != 0) return false;
  name = buffer;
  return true;
}

int Now() { return static_cast<int>(std::time(nullptr)); }

// Leaves the sent flag to the caller. The time taken here also goes into the JSON, so the stored
// record and the sent message agree.
ChatRecord OwnRecord(const std::string& host, const std::wstring& text) {
  ChatRecord record;
  AnsiToWide(host.c_str(), record.host);
  record.text = text;
  record.time = Now();
  record.self = true;
  return record;
}

}  // namespace

std::wstring ReadServerIp() {
  wchar_t list[260] = {};
  AfxGetConfigString(L"config", L"serverip", list, 260, L"127.0.0.1");
  return list;
}

DWORD ReadLocalIp() {
  wchar_t text[64] = {};
  AfxGetConfigString(L"config", L"localip", text, 64, L"");
  std::string ansi;
  if (!WideToAnsi(text, ansi)) return INADDR_ANY;
  // inet_addr gives INADDR_NONE for text that is no address, so a mistyped setting such as "abc"
  // ends as INADDR_ANY, just like a failed conversion.
  const DWORD address = inet_addr(ansi.c_str());
  return address == INADDR_NONE ? INADDR_ANY : address;
}

WORD ReadVoicePort() { return ConfiguredPort(ServicePort::Voice); }

SeatSession::SeatSession(merix::SocketEx& link, ChatStore& store, SeatSettings& settings, SeatEvents& events,
                         HostName hostName)
    : m_link(link),
      m_store(store),
      m_settings(settings),
      m_events(events),
      m_hostName(hostName ? std::move(hostName) : HostName(&SystemHostName)) {}

bool SeatSession::ConnectAndHello() {
  // An open link is reused. A failed connect is closed again so that the next call starts from a
  // closed link.
  if (!m_link.IsOpen() && m_link.ConnectServer(ReadServerIp().c_str(), ReadVoicePort()) != 0) {
    m_link.Close();
    return false;
  }
  std::string host;
  if (!m_hostName(host)) return false;
  // A failed send has closed the link; the next heartbeat connects again.
  return Send(BuildStringPackage(CMD_CLIENT_HELLO, host));
}

bool SeatSession::SendSettingsRequest() { return Send(BuildHeaderPackage(CMD_QUERY_CLIENTSET, 0)); }

bool SeatSession::CallAdmin() {
  std::string host;
  if (!m_hostName(host)) return false;
  ChatRecord record = OwnRecord(host, kCallAdminText);
  std::string text;
  WideToAnsi(kCallAdminText, text);
  // The link is asked first: when the service does not answer, no package is built and the record
  // is stored as not sent.
  record.sent =
      m_link.IsAnswered() && Send(BuildStringPackage(CMD_CALLADMIN, BuildCallAdminJson(text, host, record.time)));
  if (!record.sent) AfxLogWrite(AfxGetProgramLog(), L"CallAdmin send fail!");
  m_store.AddRecord(record);
  return record.sent;
}

bool SeatSession::SendChatMsg(const std::wstring& text) {
  // The ANSI conversion gets a C string and would stop at a NUL, so the text is cut there first
  // and the stored bubble matches what was sent: "ab\0cd" becomes "ab". Without a NUL, find gives
  // npos and the whole text stays.
  const std::wstring cut = text.substr(0, text.find(L'\0'));
  std::string ansi;
  WideToAnsi(cut.c_str(), ansi);
  std::string host;
  if (!m_hostName(host)) return false;
  ChatRecord record = OwnRecord(host, cut);
  record.sent =
      m_link.IsAnswered() && Send(BuildStringPackage(CMD_SENDMSG2MONITOR, BuildChatMsgJson(ansi, host, record.time)));
  m_store.AddRecord(record);
  return record.sent;
}

void SeatSession::OnPacket(const BYTE* data, DWORD length) {
  package p(const_cast<BYTE*>(data), length);
  switch (p.Command()) {
    case CMD_SENDMSG2CLIENT:
      if (p.Status() == 0 && length > PACKAGE_HEADER_SIZE) OnFrontDeskMessage(data, length);
      break;
    case CMD_QUERY_CLIENTSET: {
      ClientSettings settings;
      try {
        // Read into a local first, so a reply that throws leaves the last good settings in force
        // and raises no event.
        settings = ReadClientSettings(data, length);
      } catch (...) {
        return;  // dropped silently
      }
      m_settings.chatAllowed = settings.chatAllowed;
      m_settings.callInterval = settings.callInterval;
      m_events.OnSettings(settings);
      break;
    }
    default:
      break;  // the service's replies to calls, messages and hellos carry nothing for the seat
  }
}

// Works in the order read, store, notify, acknowledge. A body that cannot be read is logged and
// gets neither a record nor an acknowledgement. The acknowledgement repeats the command and
// sequence number of the message it answers.
void SeatSession::OnFrontDeskMessage(const BYTE* data, DWORD length) {
  ChatRecord record;
  try {
    const FrontDeskMessage message = ReadFrontDeskMessage(data, length);
    record.host = CutWithMark(message.host, kFrontDeskHostChars);
    record.text = CutWithMark(message.text, kFrontDeskTextChars);
    record.time = message.time;
  } catch (...) {
    AfxLogWrite(AfxGetProgramLog(), L"CMD_SENDMSG2CLIENT catch(...)");
    return;
  }
  record.from_bar = true;
  m_store.AddRecord(record);
  m_events.OnFrontDeskMessage();
  package received(const_cast<BYTE*>(data), length);
  Send(BuildHeaderPackage(received.Command(), received.Sequence()));
}
