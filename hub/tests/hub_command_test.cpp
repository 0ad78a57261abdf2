/*
 * Checks how command-line arguments become a HubCommand, how a control request is worded and which
 * program file names map to a service. The parsing tests pass their arguments through parse, which
 * supplies the program name, and then compare the fields that main.cpp switches on or hands to the
 * core library. The tests share no state, so their order does not matter.
 */
#include "hub_command.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

HubCommand parse(std::vector<const wchar_t*> args) {
  args.insert(args.begin(), L"sorvanehub");
  // Unlike the array main builds, this one has no null after its last entry, so the parser must
  // stay within argc.
  return ParseHubCommand(static_cast<int>(args.size()), args.data());
}

TEST(HubCommand, ChoosesTheBranchByOptionAndCount) {
  struct Case {
    std::vector<const wchar_t*> args;
    HubCommand::Kind kind;
  };
  // A wrong number of values gives Usage, while the right number with a bad value gives Refused:
  // -m without its character is Usage, -m with "nothost" is Refused.
  const Case cases[] = {
      {{}, HubCommand::ServiceHost},
      {{L"-autoupdate"}, HubCommand::AutoUpdate},
      {{L"-AUTOUPDATE"}, HubCommand::AutoUpdate},
      {{L"-autoupdate", L"x"}, HubCommand::Usage},
      {{L"-m", L"10.0.0.1", L"5000", L"a"}, HubCommand::ControlM},
      {{L"-M", L"10.0.0.1", L"5000", L"a"}, HubCommand::ControlM},
      {{L"-m", L"10.0.0.1", L"5000"}, HubCommand::Usage},
      {{L"-m", L"nothost", L"5000", L"a"}, HubCommand::Refused},
      {{L"-u", L"x"}, HubCommand::ControlU},
      {{L"-u"}, HubCommand::Usage},
      {{L"--help"}, HubCommand::Help},
      {{L"-h"}, HubCommand::Help},
      {{L"--help", L"x"}, HubCommand::Usage},
      {{L"-plugin", L"a.so"}, HubCommand::ServiceHost},
      {{L"-plugin"}, HubCommand::Usage},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.args).kind, c.kind) << c.args.size();
}

TEST(HubCommand, ControlMArgumentsGoInNetworkOrder) {
  const HubCommand command = parse({L"-m", L"192.168.1.20", L"5762", L"Q"});
  EXPECT_EQ(command.ipv4, inet_addr("192.168.1.20"));
  // 5762 is 0x1682, two different bytes, so a forgotten swap shows on a little-endian machine.
  EXPECT_EQ(command.port, htons(5762));
  EXPECT_EQ(command.character, static_cast<DWORD>(L'Q'));
}

TEST(HubCommand, EmptyCharacterGivesZero) {
  EXPECT_EQ(parse({L"-m", L"10.0.0.1", L"5000", L""}).character, 0u);
  EXPECT_EQ(parse({L"-u", L""}).character, 0u);
}

TEST(HubCommand, TakesPortsFromOneTo65535) {
  EXPECT_EQ(parse({L"-m", L"10.0.0.1", L"1", L"a"}).port, htons(1));
  EXPECT_EQ(parse({L"-m", L"10.0.0.1", L"65535", L"a"}).port, htons(65535));
}

// An address or a port the request cannot carry would be recorded as some other one.
TEST(HubCommand, RefusesAnAddressOrPortItCannotCarryNamingIt) {
  struct Case {
    const wchar_t* address;
    const wchar_t* port;
    const wchar_t* refusal;
  };
  const Case cases[] = {
      {L"nothost", L"80", L"sorvanehub -m: the address \"nothost\" is not a dotted IPv4 address"},
      {L"1.2.3", L"80", L"sorvanehub -m: the address \"1.2.3\" is not a dotted IPv4 address"},
      {L"256.1.1.1", L"80", L"sorvanehub -m: the address \"256.1.1.1\" is not a dotted IPv4 address"},
      {L"", L"80", L"sorvanehub -m: the address \"\" is not a dotted IPv4 address"},
      {L"1.2.3.4", L"99999", L"sorvanehub -m: the port \"99999\" is not a number from 1 to 65535"},
      {L"1.2.3.4", L"65536", L"sorvanehub -m: the port \"65536\" is not a number from 1 to 65535"},
      {L"1.2.3.4", L"0", L"sorvanehub -m: the port \"0\" is not a number from 1 to 65535"},
      {L"1.2.3.4", L"-1", L"sorvanehub -m: the port \"-1\" is not a number from 1 to 65535"},
      {L"1.2.3.4", L"80x", L"sorvanehub -m: the port \"80x\" is not a number from 1 to 65535"},
      {L"1.2.3.4", L"", L"sorvanehub -m: the port \"\" is not a number from 1 to 65535"},
  };
  for (const Case& c : cases) {
    const HubCommand command = parse({L"-m", c.address, c.port, L"x"});
    EXPECT_EQ(command.kind, HubCommand::Refused) << c.refusal;
    EXPECT_EQ(command.refusal, c.refusal);
  }
}

TEST(HubCommand, ControlRequestTextShowsWhatWasGiven) {
  // Address and port are turned back from network order, and the character is shown as its decimal
  // code: Q is 81.
  EXPECT_EQ(ControlRequestText(parse({L"-m", L"192.168.1.20", L"5762", L"Q"})),
            L"control request -m: ip=192.168.1.20 port=5762 char=81");
  EXPECT_EQ(ControlRequestText(parse({L"-u", L"x"})), L"control request -u: char=120");
}

TEST(HubCommand, RestartsOnlyUnderItsOwnNames) {
  EXPECT_EQ(OwnServiceForFile(L"sorvanehub")->serviceName, L"sorvanehub");
  EXPECT_EQ(OwnServiceForFile(L"SORVANEHUB.EXE")->imageName, L"sorvanehub.exe");
  EXPECT_EQ(OwnServiceForFile(L"sorvane.exe")->serviceName, L"sorvane");
  // With no value here, RestartOwnService returns before it stops or ends anything, so a renamed
  // copy leaves the running service alone.
  EXPECT_FALSE(OwnServiceForFile(L"hub-copy").has_value());
}

}  // namespace
