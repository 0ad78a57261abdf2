/*
 * Plays the voice service for tests over a real TCP socket. One thread runs Serve, which accepts
 * the seat, cuts the byte stream into packages and answers hellos when told to. Tests call the
 * other methods from outside; the mutex guards the shared link, flags and packages, and the
 * condition variable wakes the waiting calls. The pipe interrupts the poll: 'x' ends the thread,
 * any other byte makes it look at the flags again.
 */
#include "fake_voice_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include <merix/package_header.h>
#include <net/package.h>
#include <net/protocol/voice_commands.h>

namespace {
constexpr auto kWait = std::chrono::seconds(10);
}

FakeVoiceService::FakeVoiceService(const char* address) {
  m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = inet_addr(address);
  bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof(at));
  socklen_t size = sizeof(at);
  // The port was left 0, so bind picks a free one and it has to be read back here.
  getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &size);
  m_port = ntohs(at.sin_port);
  listen(m_listener, 4);
  [[maybe_unused]] int r = pipe(m_wake);
  m_thread = std::thread(&FakeVoiceService::Serve, this);
}

FakeVoiceService::~FakeVoiceService() {
  [[maybe_unused]] ssize_t n = write(m_wake[1], "x", 1);
  // Serve uses the descriptors until it returns, so they are closed after the join.
  m_thread.join();
  if (m_link >= 0) close(m_link);
  close(m_listener);
  close(m_wake[0]);
  close(m_wake[1]);
}

void FakeVoiceService::Serve() {
  Bytes held;
  for (;;) {
    int link;
    {
      std::lock_guard lock(m_mutex);
      // poll skips a negative descriptor, so while reading is paused the seat's bytes stay in the
      // socket unread.
      link = m_reading ? m_link : -1;
    }
    pollfd waits[3] = {{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}, {link, POLLIN, 0}};
    if (poll(waits, 3, -1) < 0) continue;
    if (waits[0].revents) {
      char why = 0;
      if (read(m_wake[0], &why, 1) != 1 || why == 'x') return;
      continue;  // reading resumed
    }
    if (waits[1].revents) {
      const int accepted = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
      std::lock_guard lock(m_mutex);
      if (m_link >= 0) close(m_link);
      m_link = accepted;
      m_seatClosed = false;
      // A new connection replaces the old one; a part package left from the old link must not be
      // joined to the new stream.
      held.clear();
      m_changed.notify_all();
      continue;
    }
    if (!waits[2].revents) continue;
    BYTE chunk[65536];
    // Received outside the lock, so that tests can go on using the other methods meanwhile.
    const ssize_t n = recv(link, chunk, sizeof(chunk), 0);
    std::lock_guard lock(m_mutex);
    if (n <= 0) {
      if (m_link == link) {
        close(m_link);
        m_link = -1;
        m_seatClosed = true;
      }
      m_changed.notify_all();
      continue;
    }
    held.insert(held.end(), chunk, chunk + n);
    // TCP keeps no package borders. From 150 bytes holding a package of 100 and the start of
    // another, one package is taken and 50 bytes wait for the next read.
    while (held.size() >= PACKAGE_HEADER_SIZE && PackageLength(held.data()) <= held.size()) {
      const DWORD length = PackageLength(held.data());
      // A length of 0 would erase nothing and keep this loop running for ever.
      if (length < PACKAGE_HEADER_SIZE) break;
      m_packages.emplace_back(held.begin(), held.begin() + length);
      held.erase(held.begin(), held.begin() + length);
      if (m_answering && CommandOf(m_packages.back()) == CMD_CLIENT_HELLO) {
        const Bytes answer = MakePackage(CMD_CLIENT_HELLO, package(m_packages.back().data(), length).Sequence());
        send(link, answer.data(), answer.size(), MSG_NOSIGNAL);
      }
    }
    m_changed.notify_all();
  }
}

bool FakeVoiceService::WaitForLink() {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, kWait, [&] { return m_link >= 0; });
}

std::vector<Bytes> FakeVoiceService::WaitFor(size_t count) {
  std::unique_lock lock(m_mutex);
  // After the timeout this returns what has come so far, so the caller must check the size.
  m_changed.wait_for(lock, kWait, [&] { return m_packages.size() >= count; });
  return m_packages;
}

std::vector<Bytes> FakeVoiceService::WaitForCommand(DWORD command, size_t count) {
  std::vector<Bytes> found;
  std::unique_lock lock(m_mutex);
  m_changed.wait_for(lock, kWait, [&] {
    // The condition runs again on each wake-up, so the list is rebuilt from empty to avoid
    // counting a package twice.
    found.clear();
    for (const Bytes& p : m_packages)
      if (CommandOf(p) == command) found.push_back(p);
    return found.size() >= count;
  });
  return found;
}

bool FakeVoiceService::Write(const Bytes& bytes) {
  std::lock_guard lock(m_mutex);
  return m_link >= 0 && send(m_link, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

void FakeVoiceService::SetReading(bool reading) {
  {
    std::lock_guard lock(m_mutex);
    m_reading = reading;
  }
  // Serve may be blocked in poll with the old set of descriptors; the byte makes it build a new
  // one.
  [[maybe_unused]] ssize_t n = write(m_wake[1], "r", 1);
}

void FakeVoiceService::SetAnswering(bool answering) {
  std::lock_guard lock(m_mutex);
  m_answering = answering;
}

void FakeVoiceService::DropLink() {
  std::lock_guard lock(m_mutex);
  // Shut down, not closed: Serve then reads the end of the stream and closes the descriptor
  // itself, so it never polls a number that has been given to something else.
  if (m_link >= 0) shutdown(m_link, SHUT_RDWR);
}

bool FakeVoiceService::WaitForSeatClose() {
  std::unique_lock lock(m_mutex);
  return m_changed.wait_for(lock, kWait, [&] { return m_seatClosed; });
}

Bytes MakePackage(DWORD command, DWORD echo, const char* json, DWORD status) {
  Bytes buffer(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(buffer.data(), command, echo);
  if (json) p.WriteStr(json);
  // The package is built in a buffer of full size and then trimmed to the length it reports.
  buffer.resize(p.Length());
  // The status is the four bytes at offset 20, set after Init has written the header.
  std::memcpy(buffer.data() + 20, &status, 4);
  return buffer;
}

DWORD CommandOf(const Bytes& package) {
  DWORD command = 0;
  // The command sits at offset 8; anything shorter than a header gives 0.
  if (package.size() >= PACKAGE_HEADER_SIZE) std::memcpy(&command, package.data() + 8, 4);
  return command;
}
