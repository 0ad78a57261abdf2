// The front desk's console as the soak bench plays it, from 127.0.0.2: logged on through a link to
// the cloud service that it keeps open (so that its address stays a console), taking the hub's
// pushes of calls and chats on its UDP port. Every exchange has a time limit.
#pragma once
#include <net/testing/udp_listener.h>

#include <win/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "probe_link.h"

class FrontDesk {
 public:
  explicit FrontDesk(DWORD passwordNumber);
  ~FrontDesk();
  FrontDesk(const FrontDesk&) = delete;
  FrontDesk& operator=(const FrontDesk&) = delete;

  WORD PushPort() const { return m_pushes.Port(); }
  void Serve(WORD voicePort, WORD cloudPort);
  // Logs on over its kept link (made anew when it broke); true when the password was taken.
  bool LogOn();
  // One logon on a link of its own, as the console logs on at its start; true when taken.
  bool LogOnOnce(int limitMs);
  // Says hello to the voice service, which then pushes calls and chats to it, and has the voice
  // end announce each call.
  bool TakeCalls();
  // Whether the list of running evasions names the seat; nothing when the list did not come.
  std::optional<bool> ListsEvasionOf(DWORD seatIp);
  // How many seats the voice service counts gone, by the console's query; nothing when not
  // answered within the limit.
  std::optional<DWORD> GoneSeats(int limitMs);
  // Pushes of one command (a call, a chat) received so far.
  long Pushes(DWORD command) const;
  // The checks of its password its logons have caused so far: those taken, and those the service
  // answered with a failure of its own (a logon refused unchecked, or not answered, is none).
  long PasswordChecks() const { return m_checks; }

 private:
  bool LogOnKeptLink();  // m_linkMutex held
  // True when the reply takes the logon; counts the check it tells of.
  bool Taken(const loopback::Bytes& reply);
  loopback::Bytes AskKeptLink(const loopback::Bytes& request);

  const DWORD m_passwordNumber;
  WORD m_voicePort = 0, m_cloudPort = 0;
  std::mutex m_linkMutex;
  std::unique_ptr<ProbeLink> m_link;  // guarded by m_linkMutex
  loopback::UdpListener m_pushes;
  std::atomic<long> m_calls{0}, m_chats{0}, m_checks{0};
  std::atomic<bool> m_done{false};
  std::thread m_listener;
};
