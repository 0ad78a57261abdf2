// What the seat client keeps for the whole process, apart from its windows: the link, the chat
// store, the server's settings, the exchanges and the threads. The threads tell the windows
// what happened by posting to the main frame, whose handle is set once it exists.
#pragma once

#include <atomic>

#include <net/socket_ex.h>

#include "chat_store.h"
#include "seat_link.h"
#include "seat_session.h"
#include "seat_workers.h"

// Posts the threads' news to the main frame; nothing is posted while no frame is set. A burst of
// front-desk messages wakes the frame once: no second news is posted until the frame took the first.
class FramePoster : public SeatEvents {
 public:
  void SetFrame(HWND frame);
  // UI thread, before it reads the store for the posted news.
  void FrontDeskTaken() { m_frontDeskPosted = false; }
  void OnFrontDeskMessage() override;
  void OnSettings(const ClientSettings& settings) override;
  void OnLinkState(bool connected) override;

 private:
  std::atomic<HWND> m_frame{nullptr};
  std::atomic<bool> m_frontDeskPosted{false};
};

struct SeatCore {
  explicit SeatCore(SeatSession::HostName hostName = nullptr) : session(link, store, settings, poster, hostName) {}

  merix::SocketEx link{[](const wchar_t* list, WORD port, int cancelFd) {
    return ::SocketEx::Connect(list, port, ReadLocalIp(), cancelFd);
  }};
  ChatStore store;
  SeatSettings settings;
  FramePoster poster;
  SeatSession session;
  SeatWorkers workers{link, session, poster};
};
