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
    : listener_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)), epoll_(epoll_create1(0)), wake_(eventfd(0, 0)) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = inet_addr("127.0.0.1");
  bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof(at));
  listen(listener_, 256);
  socklen_t size = sizeof(at);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
  port_ = ntohs(at.sin_port);
  epoll_event e{EPOLLIN, {.fd = listener_}};
  epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &e);
  epoll_event w{EPOLLIN, {.fd = wake_}};
  epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &w);
  thread_ = std::thread([this] { Run(); });
}

EpollEchoServer::~EpollEchoServer() {
  const uint64_t one = 1;
  (void)!write(wake_, &one, sizeof(one));
  thread_.join();
  close(listener_);
  close(epoll_);
  close(wake_);
}

void EpollEchoServer::Run() {
  epoll_event events[128];
  char buffer[65536];
  for (;;) {
    const int n = epoll_wait(epoll_, events, 128, -1);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wake_) return;
      if (fd == listener_) {
        for (int c; (c = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
          const int on = 1;
          setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
          epoll_event e{EPOLLIN, {.fd = c}};
          epoll_ctl(epoll_, EPOLL_CTL_ADD, c, &e);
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
