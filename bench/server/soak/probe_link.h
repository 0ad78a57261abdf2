// A link of the bench's honest peers whose every step has a time limit: a hub under attack may
// not take a connection at all, or take it and never answer.
#pragma once
#include <net/testing/packages.h>

#include <cstdint>
#include <string>

// How the last link made on this thread got connected: how long its connect took, and how many
// times its opening segment was sent again (a connect that waited on the system's retries).
struct ConnectTrace {
  int64_t micros = 0;
  int resent = 0;
};
const ConnectTrace& LastConnectTrace();
// Why the last try on this thread failed, in a few words: set by a link's steps, and by whoever
// reads a reply and does not take it.
const std::string& LastFailure();
void NoteFailure(std::string why);

class ProbeLink {
 public:
  ProbeLink(const std::string& from, WORD port, int limitMs);
  ~ProbeLink();
  ProbeLink(const ProbeLink&) = delete;
  ProbeLink& operator=(const ProbeLink&) = delete;

  bool Connected() const { return m_fd >= 0; }
  // As the seat client's link: what follows the first package goes once the hub has acknowledged
  // that package (a segment past it, at a door whose queue dropped the handshake's end, is reset).
  bool Send(const loopback::Bytes& bytes);
  // One whole package, or nothing when the peer closed or stayed silent past the limit.
  loopback::Bytes Receive();
  loopback::Bytes Exchange(const loopback::Bytes& request) { return Send(request) ? Receive() : loopback::Bytes(); }
  // Reads and drops what has come, without waiting; false once the peer has closed.
  bool DropReceived();

 private:
  // Waits up to the limit until every byte sent is acknowledged.
  bool WaitAcknowledged();

  int m_fd = -1;
  int m_limitMs;
  bool m_sentFirst = false;
  bool m_opened = false;
};
