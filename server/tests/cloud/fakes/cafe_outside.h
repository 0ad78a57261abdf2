// What the hub reaches outside itself in a test: the café's database behind its remote module at
// the address given, with the console's password, a diskless-boot server that is not there, and a
// listener of the server's announcements. Start() tells the hub where they are, through the
// environment, until this ends.
#pragma once

#include <console_logon_peer.h>
#include <fake_db_module.h>

#include <net/testing/sockets.h>
#include <net/testing/udp_listener.h>

#include <cstdlib>
#include <string>

class CafeOutside {
 public:
  CafeOutside(const std::string& databaseFile, const char* moduleAddress = "127.0.0.1",
              std::u16string password = u"1234")
      : cafe(databaseFile), database(cafe, moduleAddress, 0), m_password(std::move(password)) {}
  ~CafeOutside() {
    for (const char* name : {"TOLVANE_DB_PORT", "TOLVANE_DISKLESS_PORT", "TOLVANE_DISCOVERY_PORT"}) unsetenv(name);
  }

  bool Start() {
    passwordNumber = SetConsolePassword(cafe, m_password);
    if (!database.Start()) return false;
    setenv("TOLVANE_DB_PORT", std::to_string(database.Port()).c_str(), 1);
    setenv("TOLVANE_DISKLESS_PORT", std::to_string(noDiskless.Port()).c_str(), 1);
    setenv("TOLVANE_DISCOVERY_PORT", std::to_string(discovery.Port()).c_str(), 1);
    return true;
  }

  CafeDatabase cafe;
  FakeDbModule database;
  DWORD passwordNumber = 0;  // the console's logon
  // On a port nobody else can take meanwhile.
  loopback::RefusingPort noDiskless;
  loopback::UdpListener discovery{"127.0.0.1"};

 private:
  const std::u16string m_password;
};
