/*
 * Sends each client's bytes back to it from one or more threads, each running its own epoll loop.
 * The first loop alone watches the loopback listener and deals accepted connections out among all
 * loops, so one thread serves a connection until it closes. An eventfd registered with every loop
 * stops them at destruction.
 */
#include "epoll_echo_server.h"

#include "loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

EpollEchoServer::EpollEchoServer(size_t threads) : m_listener(ListenOnLoopback(m_port)), m_wake(eventfd(0, 0)) {
  for (size_t i = std::max<size_t>(threads, 1); i > 0; --i) {
    const int epoll = epoll_create1(0);
    epoll_event w{EPOLLIN, {.fd = m_wake}};  // never read: it wakes every loop for good
    epoll_ctl(epoll, EPOLL_CTL_ADD, m_wake, &w);
    m_epolls.push_back(epoll);
  }
  epoll_event e{EPOLLIN, {.fd = m_listener}};
  epoll_ctl(m_epolls.front(), EPOLL_CTL_ADD, m_listener, &e);
  // The threads start only once m_epolls is complete, because they read it without a lock.
  for (size_t loop = 0; loop < m_epolls.size(); ++loop) m_threads.emplace_back([this, loop] { Run(loop); });
}

EpollEchoServer::~EpollEchoServer() {
  const uint64_t one = 1;
  (void)!write(m_wake, &one, sizeof(one));
  for (auto& thread : m_threads) thread.join();
  close(m_listener);
  for (int epoll : m_epolls) close(epoll);
  close(m_wake);
}

void EpollEchoServer::AcceptAll() {
  for (int c; (c = accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
    const int on = 1;
    setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    epoll_event e{EPOLLIN, {.fd = c}};
    // Only the first loop's thread gets here, so the counter needs no lock. With three loops, the
    // fourth connection joins the first one's loop.
    epoll_ctl(m_epolls[m_nextLoop++ % m_epolls.size()], EPOLL_CTL_ADD, c, &e);
  }
}

void EpollEchoServer::Run(size_t loop) {
  epoll_event events[128];
  char buffer[65536];
  for (;;) {
    const int n = epoll_wait(m_epolls[loop], events, 128, -1);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == m_wake) return;
      if (fd == m_listener) {
        AcceptAll();
        continue;
      }
      // The events are level-triggered: input beyond 64 KiB stays readable and is reported by the
      // next epoll_wait.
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
