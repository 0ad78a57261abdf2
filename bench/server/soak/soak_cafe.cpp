/*
 * Runs the hub's surroundings within the bench's own process. The constructor fills the database
 * and sets the billing; Start then brings up the servers and publishes their ports, so it has to
 * precede the hub, which inherits the environment. Meet follows once the hub serves, as it needs
 * the hub's ports. From then on a thread keeps the voice end's link, while the caller moves the
 * clock and changes the billing.
 */
#include "soak_cafe.h"

#include "probe_link.h"

#include <merix/config.h>
#include <merix/numbers.h>
#include <net/protocol/voice_commands.h>
#include <net/testing/sockets.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace {

constexpr const char* kVoiceEndAddress = "127.0.0.3";
// The voice end says hello well within the 30 s after which the voice service counts it gone.
constexpr auto kVoiceEndHelloEvery = std::chrono::seconds(5);
constexpr int kVoiceEndLimitMs = 3000;
// Hub time passes in steps well within the 10 s a billing report stays fresh.
constexpr int kClockStepSeconds = 4;

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace

SoakCafe::SoakCafe(const std::string& folder)
    : m_folder(folder),
      m_clockFile(folder + "/clock"),
      m_cafe(folder + "/cafe.db"),
      m_passwordNumber(AfxPasswordNumber(0, u"1234", 8)),
      m_module(m_cafe, "127.0.0.1", 0),
      m_diskless("127.0.0.1", 0),
      m_voiceEnd(kVoiceEndAddress, 0, [this](const loopback::Bytes& job) {
        // Jobs arrive through the server's callback, so the count is atomic and is declared before
        // m_voiceEnd.
        ++m_jobs;
        return loopback::ReplyHeader(job);
      }) {
  std::vector<DWORD> running;
  for (const CafeSeat& seat : {kSeatA01, kSeatA02, kSeatA03}) {
    const std::string address = seat.address;
    // The eight characters before the last digit are cut off, so A01's number ends in 04. This
    // holds only for seats with a one-digit ending.
    m_cafe.AddSeat(Wide(seat.name), loopback::Loopback(seat.address), L"00-1A-2B-3C-4D-0" + Wide(address.substr(8)));
    running.push_back(loopback::Loopback(seat.address));
  }
  m_cafe.AddServer(L"BOOT", loopback::Loopback("127.0.0.1"));
  // Stored as a signed number: one from 2147483648 up is written as negative, 4294967295 as -1.
  m_cafe.SetOption(L"mclipwd", std::to_wstring(static_cast<std::int32_t>(m_passwordNumber)));
  m_diskless.SetOnline(running);
  Bill();
}

SoakCafe::~SoakCafe() {
  {
    // Under the lock, the flag cannot change between the hello thread's test of it and its sleep,
    // which would lose the wake-up.
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  // Joined first, while the members that the thread uses still exist; an exchange under way is
  // waited for.
  if (m_voiceEndHello.joinable()) m_voiceEndHello.join();
  m_agents.Stop();
  m_voiceEnd.Stop();
  m_diskless.Stop();
  m_module.Stop();
}

bool SoakCafe::Start() {
  if (!m_module.Start() || !m_diskless.Start() || !m_voiceEnd.Start()) return false;
  // Writes the clock file at zero, so that it exists before its path is given out.
  MoveClock(0);
  setenv("TOLVANE_CLOCK_FILE", m_clockFile.c_str(), 1);
  setenv("TOLVANE_DB_PORT", std::to_string(m_module.Port()).c_str(), 1);
  setenv("TOLVANE_DISKLESS_PORT", std::to_string(m_diskless.Port()).c_str(), 1);
  setenv("TOLVANE_DISCOVERY_PORT", std::to_string(loopback::FreePort(SOCK_DGRAM)).c_str(), 1);
  AfxSetConfigString(L"config", L"agentip", L"127.0.0.1");
  AfxSetConfigString(L"config", L"voiceendip", L"127.0.0.3");
  AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(m_voiceEnd.Port()).c_str());
  AfxSetConfigString(L"config", L"evasiontimeout", L"120");
  return true;
}

// To be called once: assigning over a thread that still runs would end the process.
void SoakCafe::Meet(WORD voicePort, WORD cloudPort) {
  m_agents.Start(cloudPort);
  m_voiceEndHello = std::thread([this, voicePort] { KeepVoiceEndLink(voicePort); });
}

// Closing its hello link would tell the voice service that the voice end left.
void SoakCafe::KeepVoiceEndLink(WORD voicePort) {
  std::unique_ptr<ProbeLink> link;
  std::unique_lock lock(m_mutex);
  while (!m_stopping) {
    // The exchange may last seconds, so the mutex is free meanwhile and the destructor can set its
    // flag.
    lock.unlock();
    if (!link || !link->Connected()) link = std::make_unique<ProbeLink>(kVoiceEndAddress, voicePort, kVoiceEndLimitMs);
    // Without a reply the link is dropped, and the next round connects anew.
    if (link->Exchange(loopback::Request(CMD_VOICEEND_HELLO, 1)).empty()) link.reset();
    lock.lock();
    m_wake.wait_for(lock, kVoiceEndHelloEvery, [this] { return m_stopping; });
  }
}

void SoakCafe::MoveClock(long long seconds) {
  m_clockSeconds += seconds;
  const std::string written = m_clockFile + ".tmp";
  std::ofstream(written) << m_clockSeconds * 1000;
  // The rename replaces the file in one step, so a reader sees the old time or the new, never half
  // a number. The stream has closed by then, at the end of its statement.
  std::rename(written.c_str(), m_clockFile.c_str());
}

// Rounds up to whole steps: 10 seconds become three steps, 12 in all. Waiting for a report after
// each keeps the billing fresh before the clock moves again.
void SoakCafe::PassHubSeconds(int seconds) {
  for (int passed = 0; passed < seconds; passed += kClockStepSeconds) {
    MoveClock(kClockStepSeconds);
    m_agents.WaitForReport();
  }
}

void SoakCafe::StopBilling(const CafeSeat& seat) {
  m_billed.erase(seat.name);
  Bill();
}

void SoakCafe::Bill() {
  // An empty upload leaves the billing as it is: a name no seat has keeps the list whole.
  std::vector<std::wstring> names{L"NOBODY"};
  for (const std::string& name : m_billed) names.push_back(Wide(name));
  m_agents.Bill(names);
}

// Counts from the beginning at each call; the checks within a span are the difference of two
// readings.
long SoakCafe::PasswordChecks() {
  long checks = 0;
  for (const std::wstring& statement : m_cafe.Statements())
    if (statement.find(L"mclipwd") != std::wstring::npos) ++checks;
  return checks;
}
