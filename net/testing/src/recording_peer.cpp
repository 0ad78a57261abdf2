#include <net/testing/recording_peer.h>

#include <stdexcept>

namespace loopback {

RecordingPeer::RecordingPeer(const char* address, WORD port)
    : m_server(address, port, [this](const Bytes& request) { return Answer(request); }) {
  if (!m_server.Start()) throw std::runtime_error("recording peer cannot listen");
}

void RecordingPeer::SetAnswering(bool answering) {
  std::lock_guard lock(m_mutex);
  m_answering = answering;
}

std::vector<Bytes> RecordingPeer::Packages() {
  std::lock_guard lock(m_mutex);
  return m_packages;
}

std::vector<Bytes> RecordingPeer::WaitFor(size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  m_arrived.wait_for(lock, limit, [&] { return m_packages.size() >= count; });
  return m_packages;
}

Bytes RecordingPeer::Answer(const Bytes& request) {
  std::lock_guard lock(m_mutex);
  m_packages.push_back(request);
  m_arrived.notify_all();
  return m_answering ? ReplyHeader(request) : Bytes();
}

}  // namespace loopback
