// Everything the seat says to the voice service and does with what the service sends: the
// connect-and-hello and the settings request of the heartbeat, the call to the staff, the chat
// message to the front desk, and the handling of a front-desk message and of the settings reply.
// It touches no window: what the windows must learn goes through SeatEvents, whose
// implementation posts to the UI thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "chat_store.h"
#include "seat_link.h"
#include "seat_protocol.h"

// The server's settings as last received; written by the packet worker, read by the windows.
struct SeatSettings {
  std::atomic<bool> chatAllowed{false};
  std::atomic<int> callInterval{30};
};

class SeatEvents {
 public:
  virtual ~SeatEvents() = default;
  // Packet worker: a front-desk message was stored.
  virtual void OnFrontDeskMessage() = 0;
  // Packet worker: a settings reply was stored.
  virtual void OnSettings(const ClientSettings& settings) = 0;
  // Heartbeat or receive thread: whether the service answers on the link.
  virtual void OnLinkState(bool connected) = 0;
};

extern const wchar_t kCallAdminText[];  // "呼叫网管"

class SeatSession {
 public:
  // The computer name in the ANSI code page; false when the system gives none.
  using HostName = std::function<bool(std::string& name)>;

  SeatSession(merix::SocketEx& link, ChatStore& store, SeatSettings& settings, SeatEvents& events,
              HostName hostName = nullptr);

  // Heartbeat thread. Connects first when closed; true when connected and the hello was sent.
  bool ConnectAndHello();
  bool SendSettingsRequest();
  // UI thread. Stores the record (marked not sent when it did not leave); true when it left. Only
  // a link the service answers takes them: one that accepts and says nothing would swallow them.
  bool CallAdmin();
  bool SendChatMsg(const std::wstring& text);
  // Packet worker.
  void OnPacket(const BYTE* data, DWORD length);

  SeatSettings& Settings() { return m_settings; }
  ChatStore& Store() { return m_store; }

 private:
  bool Send(const PackageBytes& bytes) { return m_link.Send(bytes.data(), static_cast<DWORD>(bytes.size())); }
  void OnFrontDeskMessage(const BYTE* data, DWORD length);

  merix::SocketEx& m_link;
  ChatStore& m_store;
  SeatSettings& m_settings;
  SeatEvents& m_events;
  HostName m_hostName;
};

// "config"/"serverip" (default "127.0.0.1") and "config"/"voiceport" (default 6999), read afresh.
std::wstring ReadServerIp();
WORD ReadVoicePort();
// "config"/"localip": the seat's own end of its link (network byte order), any when not set;
// several seats on one desktop each take a loopback address of their own.
DWORD ReadLocalIp();
