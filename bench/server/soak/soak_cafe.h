// The café around the hub of the soak bench, on loopback addresses: its database behind the
// remote module (which tells how often the console's password was read), its diskless-boot
// server, which runs seats A01 (127.0.0.4), A02 (127.0.0.5) and A03 (127.0.0.6), its billing
// agent on 127.0.0.1, which bills A01 and A02, the voice end on 127.0.0.3, and the hub's clock.
#pragma once
#include <cafe_database.h>
#include <fake_cafe_agents.h>
#include <fake_db_module.h>
#include <fake_diskless_server.h>

#include <net/testing/package_server.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

// The seats of the café: A01 and A02 billed, A03 running unbilled.
struct CafeSeat {
  const char* name;
  const char* address;
};
inline constexpr CafeSeat kSeatA01{"A01", "127.0.0.4"}, kSeatA02{"A02", "127.0.0.5"}, kSeatA03{"A03", "127.0.0.6"};

class SoakCafe {
 public:
  explicit SoakCafe(const std::string& folder);
  ~SoakCafe();
  SoakCafe(const SoakCafe&) = delete;
  SoakCafe& operator=(const SoakCafe&) = delete;

  // Starts the stand-ins and tells the hub where they are (the program folder's settings and
  // this process's environment, which the hub inherits); false when one cannot start.
  bool Start();
  // The number the console offers for the café's password.
  DWORD PasswordNumber() const { return m_passwordNumber; }
  // Once the hub serves: the billing agent reports to it, the voice end registers and says hello
  // again every few seconds on the link it keeps.
  void Meet(WORD voicePort, WORD cloudPort);
  // Moves the hub's clock ahead, in steps that the billing agent's reports keep up with.
  void PassHubSeconds(int seconds);
  // The billing agent stops billing the seat: its evasion begins at the hub's next pass.
  void StopBilling(const CafeSeat& seat);

  // Statements that read the stored password, so far: one per password check.
  long PasswordChecks();
  long VoiceEndJobs() const { return m_jobs; }

 private:
  void MoveClock(long long seconds);
  void Bill();
  void KeepVoiceEndLink(WORD voicePort);

  const std::string m_folder;
  const std::string m_clockFile;
  long long m_clockSeconds = 0;
  CafeDatabase m_cafe;
  DWORD m_passwordNumber;
  FakeDbModule m_module;
  FakeDisklessServer m_diskless;
  FakeCafeAgents m_agents;
  std::set<std::string> m_billed{kSeatA01.name, kSeatA02.name};
  std::atomic<long> m_jobs{0};
  loopback::PackageServer m_voiceEnd;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;  // guarded by m_mutex
  std::thread m_voiceEndHello;
};
