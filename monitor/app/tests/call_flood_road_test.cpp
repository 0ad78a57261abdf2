// Forged pushes through real processes: anyone on the café's network can send the console's
// push port calls that seem to come from the server. A flood of them from thousands of made-up
// seats leaves the seat-call list at its bound (kept small here), the badge right, one log line,
// and a real call through the hub still shows.
#include "console_road.h"

#include <merix/config.h>
#include <net/protocol/voice_commands.h>
#include <net/text_conv.h>

#include <cstdio>

namespace {

constexpr int kCallRows = 16;
constexpr DWORD kForgedSeats = 3000;

class ForgedCallsRoad : public ConsoleRoad {
 protected:
  void BeforeHub(CafeDatabase&) override { setenv("TOLVANE_CALL_ROWS", std::to_string(kCallRows).c_str(), 1); }
};

// A socket that speaks from the server's own address to the console's push port.
int ForgedServerSocket(WORD pushPort) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  address.sin_port = htons(pushPort);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  return fd;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(ForgedCallsRoad, AFloodFromThousandsOfMadeUpSeatsLeavesTheBoundOfRowsAndARealCallStillShows) {
  const int forged = ForgedServerSocket(static_cast<WORD>(AfxGetConfigInt(L"config", L"monitorport", 0)));
  ASSERT_GE(forged, 0);
  for (DWORD n = 0; n < kForgedSeats; ++n) {
    char host[16];
    std::snprintf(host, sizeof host, "F%04u", static_cast<unsigned>(n));
    const DWORD seat = htonl((127u << 24) | (16u << 16) | (n + 1));  // 127.16.x.y, as the service stamps
    const std::vector<BYTE> push =
        SeatPush(CMD_CALLADMIN, seat, std::string("{\"create_time\":1,\"host_name\":\"") + host + "\",\"txt\":\"x\"}");
    send(forged, push.data(), push.size(), 0);
  }
  close(forged);

  const std::string bound = "badge=" + std::to_string(kCallRows) + "\n";
  ASSERT_TRUE(Eventually([&] {
    const std::string state = State();
    return StateLines(state, "row=").size() == kCallRows && state.find(bound) != std::string::npos;
  })) << State();

  ScriptedSeat seat(voicePort);
  ASSERT_TRUE(seat.Connected());
  ASSERT_FALSE(seat.Ask(0xA013, "A01").empty());
  ASSERT_FALSE(seat.Ask(0xA00D, Ansi(L"{\"create_time\":1,\"host_name\":\"A01\",\"txt\":\"呼叫网管\"}")).empty());
  ASSERT_TRUE(Eventually([&] {
    const std::string state = State();
    return state.find("row=A01号机|1|") != std::string::npos && StateLines(state, "row=").size() == kCallRows &&
           state.find(bound) != std::string::npos;
  })) << State();
  // One line for the whole flood; more would come at most once a minute.
  EXPECT_EQ(Count(Log(), "seat-call list: "), 1u) << Log();
}

}  // namespace
