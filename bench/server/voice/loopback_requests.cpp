/*
 * Asks over a fresh connection each time and takes any non-empty reply as an answer; the wait
 * sleeps 100 ms before each of at most 150 tries.
 */
#include "loopback_requests.h"

#include <chrono>
#include <thread>

#include <net/protocol/voice_commands.h>
#include <net/testing/tcp_peer.h>

bool AskOnce(const char* from, WORD port, DWORD command, const std::string* body) {
  loopback::TcpPeer peer(from, port);
  return peer.connected() && !peer.Exchange(loopback::Request(command, 1, body)).empty();
}

bool WaitForVoiceService(WORD port) {
  for (int i = 0; i < 150; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (AskOnce("127.0.0.2", port, CMD_QUERY_CLIENTSET, nullptr)) return true;  // anyone's question
  }
  return false;
}
