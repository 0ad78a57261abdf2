/*
 * Opens a listening socket, then asks the socket itself which port it was given; the caller owns
 * the returned descriptor.
 */
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

int ListenOnLoopback(WORD& port) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = inet_addr("127.0.0.1");
  // sin_port is still zero here, which makes the kernel pick a free port.
  bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof(at));
  listen(listener, 4096);
  socklen_t size = sizeof(at);
  getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size);
  port = ntohs(at.sin_port);
  return listener;
}
