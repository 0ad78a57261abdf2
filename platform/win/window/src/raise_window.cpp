/*
 * Lets a second start of a program ask the first to bring its window forward, over a Unix datagram
 * socket whose path comes from a shared name. WindowRaiser::Start binds the socket and runs a
 * thread that turns each valid request into a posted window message; RequestRaise is the sending
 * side. InstanceShareFile joins this to a named shared mapping that holds the window handle.
 * Stopping wakes the thread through a pipe and joins it before the descriptors are closed.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include <win/message_loop.h>
#include <win/named_object.h>
#include <win/raise_window.h>
#include <cstdint>
#include <win/mapping.h>
#include <win/sync.h>

namespace win {
namespace {

constexpr char kRequest[] = "raise";

bool AddressOf(LPCWSTR name, sockaddr_un& address) {
  const std::string path = NamedObjectPath(name, ".raise");
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminator: where sun_path has 108 bytes, 107 characters fit and
  // 108 are refused rather than cut short.
  if (path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Whether a live listener holds the doorbell, without ringing it: a datagram socket connects only
// to a bound one.
bool SomeoneListens(const sockaddr_un& address) {
  const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  const bool listening = connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(s);
  return listening;
}

}  // namespace

struct WindowRaiser::Listener {
  int socket = -1;
  int stop[2] = {-1, -1};
  std::string path;
  HWND hwnd = nullptr;
  std::thread thread;

  // The order matters: the thread is woken and joined first, since it polls the descriptors closed
  // below. A socket of -1 means that the path is not this listener's to unlink.
  ~Listener() {
    if (stop[1] >= 0) {
      [[maybe_unused]] const ssize_t n = write(stop[1], "x", 1);
    }
    if (thread.joinable()) thread.join();
    if (socket >= 0) {
      close(socket);
      unlink(path.c_str());
    }
    for (int fd : stop)
      if (fd >= 0) close(fd);
  }

  void Run() {
    for (;;) {
      pollfd waits[2] = {{stop[0], POLLIN, 0}, {socket, POLLIN, 0}};
      // An interrupted poll leaves nothing to read, so the wait starts again.
      if (poll(waits, 2, -1) < 0) continue;
      // Stop is tested before the socket, so a waiting request cannot delay shutdown.
      if (waits[0].revents) return;
      // Larger than the five-byte request, so a longer datagram shows a different length: "raised"
      // gives 6 and is ignored.
      char request[16];
      const ssize_t n = recv(socket, request, sizeof(request), 0);
      if (n == sizeof(kRequest) - 1 && std::memcmp(request, kRequest, n) == 0)
        PostMessageW(hwnd, RaiseWindowMessage(), 0, 0);
    }
  }
};

UINT RaiseWindowMessage() {
  static const UINT message = RegisterWindowMessageW(L"tolvane_raise_window");
  return message;
}

WindowRaiser::WindowRaiser() = default;
WindowRaiser::~WindowRaiser() { Stop(); }

bool WindowRaiser::Start(LPCWSTR name, HWND hwnd) {
  // An earlier listener of this object goes first; otherwise the probe below could find our own
  // socket and refuse the restart.
  Stop();
  sockaddr_un address;
  if (!AddressOf(name, address)) return false;
  auto listener = std::make_unique<Listener>();
  listener->hwnd = hwnd;
  listener->path = address.sun_path;
  listener->socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (listener->socket < 0 || pipe2(listener->stop, O_CLOEXEC) != 0) return false;
  // A doorbell left by a process that died is taken over; a live listener keeps its own.
  if (SomeoneListens(address)) {
    close(listener->socket);
    // Marks the socket as gone, so that the destructor does not unlink the path of the live
    // listener.
    listener->socket = -1;
    return false;
  }
  // bind fails on a path that exists, even when no process holds it any more.
  unlink(address.sun_path);
  if (bind(listener->socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(listener->socket);
    listener->socket = -1;
    return false;
  }
  // The thread keeps a plain pointer: moving the unique_ptr leaves the Listener where it is, and
  // its destructor joins the thread before the object ends.
  Listener* running = listener.get();
  listener->thread = std::thread([running] { running->Run(); });
  m_listener = std::move(listener);
  return true;
}

void WindowRaiser::Stop() { m_listener.reset(); }

bool RequestRaise(LPCWSTR name) {
  sockaddr_un address;
  if (!AddressOf(name, address)) return false;
  const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  // MSG_DONTWAIT makes a full queue a failure instead of a wait. True means that the request was
  // queued, not that the window has been raised.
  const bool rung = sendto(s, kRequest, sizeof(kRequest) - 1, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&address),
                           sizeof(address)) == static_cast<ssize_t>(sizeof(kRequest) - 1);
  close(s);
  return rung;
}

// Without a window this only opens the mapping and starts no listener. After a failure, whatever
// was obtained stays in the members until Close releases it.
bool InstanceShareFile::Open(LPCWSTR name, DWORD size, HWND hwnd) {
  m_mapping = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
  if (!m_mapping) return false;
  m_view = ::MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (!m_view) return false;
  if (!hwnd) return true;
  const DWORD handle = static_cast<DWORD>(reinterpret_cast<uintptr_t>(hwnd));
  std::memcpy(m_view, &handle, sizeof handle);
  // The handle means nothing to another process: a second start rings this doorbell instead.
  return m_raiser.Start(name, hwnd);
}

void InstanceShareFile::Close() {
  // The members are nulled below, so a second Close finds nothing to release.
  m_raiser.Stop();
  if (m_view) ::UnmapViewOfFile(m_view);
  if (m_mapping) ::CloseHandle(m_mapping);
  m_view = nullptr;
  m_mapping = nullptr;
}

}  // namespace win
