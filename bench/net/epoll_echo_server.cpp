#include "epoll_echo_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

EpollEchoServer::EpollEchoServer()
    : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)), m_epoll(epoll_create1(0)), m_wake(eventfd(0, 0)) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = inet_addr("127.0.0.1");
  bind(m_listener, reinterpret_cast<sockaddr*>(&at), sizeof(at));
  listen(m_listener, 256);
  socklen_t size = sizeof(at);
  getsockname(m_listener, reinterpret_cast<sockaddr*>(&at), &size);
  m_port = ntohs(at.sin_port);
  epoll_event e{EPOLLIN, {.fd = m_listener}};
  epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listener, &e);
  epoll_event w{EPOLLIN, {.fd = m_wake}};
  epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &w);
  m_thread = std::thread([this] { Run(); });
}

EpollEchoServer::~EpollEchoServer() {
  const uint64_t one = 1;
  (void)!write(m_wake, &one, sizeof(one));
  m_thread.join();
  close(m_listener);
  close(m_epoll);
  close(m_wake);
}

void EpollEchoServer::Run() {
  epoll_event events[128];
  char buffer[65536];
  for (;;) {
    const int n = epoll_wait(m_epoll, events, 128, -1);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == m_wake) return;
      if (fd == m_listener) {
        for (int c; (c = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
          const int on = 1;
          setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
          epoll_event e{EPOLLIN, {.fd = c}};
          epoll_ctl(m_epoll, EPOLL_CTL_ADD, c, &e);
        }
        continue;
      }
      const ssize_t got = read(fd, buffer, sizeof(buffer));
      if (got <= 0) {
        close(fd);
        continue;
      }
      // Replies are small: the socket buffer takes them whole.
      (void)!write(fd, buffer, size_t(got));
    }
  }
}
