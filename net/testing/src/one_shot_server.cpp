/*
 * Serves a single link on a free loopback port: a thread started by the constructor accepts it,
 * lends the descriptor to the callback and closes it afterwards.
 */
#include <net/testing/one_shot_server.h>

#include <net/testing/sockets.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

OneShotServer::OneShotServer(std::function<void(int fd)> serve)
    : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  const sockaddr_in at = Address("127.0.0.1", 0);
  bind(m_listener, reinterpret_cast<const sockaddr*>(&at), sizeof at);
  listen(m_listener, 4);
  m_port = BoundPort(m_listener);
  m_thread = std::thread([this, serve = std::move(serve)] {
    pollfd p{m_listener, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return;
    const int fd = accept(m_listener, nullptr, nullptr);
    if (fd < 0) return;
    serve(fd);
    close(fd);
  });
}

OneShotServer::~OneShotServer() {
  // The thread uses the listener, so it ends first; without a client that takes up to 5 s.
  m_thread.join();
  close(m_listener);
}

}  // namespace loopback
