// What the hub reaches outside itself in a test: the café's database behind its remote module,
// with the console's password "1234", a diskless-boot server that is not there, and a listener of
// the server's announcements. Start() tells the hub where they are, through the environment, until
// this ends.
#pragma once

#include <console_logon_peer.h>
#include <fake_db_module.h>

#include <net/testing/sockets.h>
#include <net/testing/udp_listener.h>

#include <cstdlib>
#include <string>

class CafeOutside {
 public:
  explicit CafeOutside(const std::string& databaseFile) : cafe(databaseFile) {}
  ~CafeOutside() {
    for (const char* name : {"TOLVANE_DB_PORT", "TOLVANE_DISKLESS_PORT", "TOLVANE_DISCOVERY_PORT"}) unsetenv(name);
  }

  bool Start() {
    passwordNumber = SetConsolePassword(cafe, u"1234");
    if (!database.Start()) return false;
    setenv("TOLVANE_DB_PORT", std::to_string(database.Port()).c_str(), 1);
    setenv("TOLVANE_DISKLESS_PORT", std::to_string(noDiskless.Port()).c_str(), 1);
    setenv("TOLVANE_DISCOVERY_PORT", std::to_string(discovery.Port()).c_str(), 1);
    return true;
  }

  CafeDatabase cafe;
  FakeDbModule database{cafe, "127.0.0.1", 0};
  DWORD passwordNumber = 0;  // the console's logon
  // On a port nobody else can take meanwhile.
  loopback::RefusingPort noDiskless;
  loopback::UdpListener discovery{"127.0.0.1"};
};
