// The main frame's two background threads. The settings thread asks the voice service for the
// settings every 2 s; the link thread announces the console to both services, learns the voice
// end's address and the billing agent's state, fetches the idle seats, and asks for the seats
// whose link is gone. Both only post what they learn to the frame's window; they stop on one
// event, and are joined once, after the windows are gone. A stop also ends the link thread's
// connection attempt or wait for a reply, so the join never waits for the network.
#pragma once

#include "shell/console_context.h"

#include <monitor/console_socket.h>
#include <net/stop_signal.h>
#include <win/types.h>

#include <atomic>
#include <thread>

class ConsoleWorkers {
 public:
  ConsoleWorkers() = default;
  ~ConsoleWorkers() { Stop(); }
  ConsoleWorkers(const ConsoleWorkers&) = delete;
  ConsoleWorkers& operator=(const ConsoleWorkers&) = delete;

  // false when an event cannot be made.
  bool Start(HWND frame, ConsoleContext& context);
  // The idle-seat dialog asks for a new list; the answer is posted to the requester.
  void RequestIdleSeats(HWND requester);
  // Sets the stop event and cuts the current exchange short; the threads end soon after.
  void SignalStop();
  // Signals and joins; later calls do nothing.
  void Stop();

 private:
  void RunSettings();
  void RunLink();
  void CheckLinks();

  HWND m_frame = nullptr;
  ConsoleContext* m_context = nullptr;
  HANDLE m_stopEvent = nullptr;
  HANDLE m_refreshEvent = nullptr;
  StopSignal m_stopSignal;  // the stop as the sockets see it
  std::atomic<HWND> m_requester{nullptr};
  ConsoleSocket m_voiceSocket{m_stopSignal.Fd()};  // link thread only
  ConsoleSocket m_cloudSocket{m_stopSignal.Fd()};  // link thread only
  std::thread m_settingsThread;
  std::thread m_linkThread;
};
