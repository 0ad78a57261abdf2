/*
 * Records each request on the link's server thread before deciding its reply, so a package counts
 * as arrived even when it gets no answer. An empty reply makes the server end the link. One
 * condition variable serves both the waiting test and the held requests.
 */
#include <net/testing/recording_peer.h>

#include <stdexcept>

namespace loopback {

RecordingPeer::RecordingPeer(const char* address, WORD port, Answer answer)
    : m_answer(std::move(answer)), m_server(address, port, [this](const Bytes& request) { return Reply(request); }) {
  if (!m_server.Start()) throw std::runtime_error("recording peer cannot listen");
}

RecordingPeer::~RecordingPeer() {
  std::lock_guard lock(m_mutex);
  m_ending = true;  // held requests end their links, so the server's threads can be joined
  m_arrived.notify_all();
}

void RecordingPeer::SetAnswering(bool answering) {
  std::lock_guard lock(m_mutex);
  m_answering = answering;
}

void RecordingPeer::HoldRequests() {
  std::lock_guard lock(m_mutex);
  m_holding = true;
}

std::vector<Bytes> RecordingPeer::Packages() {
  std::lock_guard lock(m_mutex);
  return m_packages;
}

std::vector<Bytes> RecordingPeer::WaitFor(size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  // The result may hold more than count packages, or fewer after the limit.
  m_arrived.wait_for(lock, limit, [&] { return m_packages.size() >= count; });
  return m_packages;
}

Bytes RecordingPeer::Reply(const Bytes& request) {
  std::unique_lock lock(m_mutex);
  m_packages.push_back(request);
  m_arrived.notify_all();
  if (m_holding) {
    // Waiting releases the mutex, so other links can still record their packages.
    m_arrived.wait(lock, [&] { return m_ending; });
    return Bytes();
  }
  const bool answering = m_answering;
  // The answer function runs unlocked: it may call Packages, and several links may run it at once.
  lock.unlock();
  if (!answering) return Bytes();
  return m_answer ? m_answer(request) : ReplyHeader(request);
}

}  // namespace loopback
