// A stand-in for the voice service on loopback: accepts seat links one after the other, records
// every package a seat sends, answers each hello as the service does (unless told to stay
// silent) and lets the test write raw bytes to the current link.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <win/types.h>

using Bytes = std::vector<BYTE>;

class FakeVoiceService {
 public:
  explicit FakeVoiceService(const char* address = "127.0.0.1");
  ~FakeVoiceService();

  WORD Port() const { return m_port; }
  // Waits up to 10 s for a seat link; true when one is open.
  bool WaitForLink();
  // Waits up to 10 s until count packages have arrived in all; returns what arrived.
  std::vector<Bytes> WaitFor(size_t count);
  // The packages of this command received so far, waiting up to 10 s for at least count of them.
  std::vector<Bytes> WaitForCommand(DWORD command, size_t count = 1);
  // Writes the bytes to the current link in one call; false without a link.
  bool Write(const Bytes& bytes);
  // Stops or resumes reading the current link: a service that stopped reading fills the socket.
  void SetReading(bool reading);
  // A service that stops answering still reads and records what the seat sends.
  void SetAnswering(bool answering);
  // Ends the current link from the service's side.
  void DropLink();
  // Waits up to 10 s until the seat has closed the current link.
  bool WaitForSeatClose();

 private:
  void Serve();

  int m_listener = -1;
  int m_wake[2] = {-1, -1};
  WORD m_port = 0;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_link = -1;
  bool m_seatClosed = false;
  bool m_reading = true;
  bool m_answering = true;
  std::vector<Bytes> m_packages;
  std::thread m_thread;
};

// A package with a header and, when json is given, one narrow string field.
Bytes MakePackage(DWORD command, DWORD echo, const char* json = nullptr, DWORD status = 0);
DWORD CommandOf(const Bytes& package);
