#include "hub_command.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

HubCommand parse(std::vector<const wchar_t*> args) {
  args.insert(args.begin(), L"sorvanehub");
  return ParseHubCommand(static_cast<int>(args.size()), args.data());
}

TEST(HubCommand, ChoosesTheBranchByOptionAndCount) {
  struct Case {
    std::vector<const wchar_t*> args;
    HubCommand::Kind kind;
  };
  const Case cases[] = {
      {{}, HubCommand::ServiceHost},
      {{L"-autoupdate"}, HubCommand::AutoUpdate},
      {{L"-AUTOUPDATE"}, HubCommand::AutoUpdate},
      {{L"-autoupdate", L"x"}, HubCommand::ServiceHost},
      {{L"-m", L"10.0.0.1", L"5000", L"a"}, HubCommand::ControlM},
      {{L"-M", L"10.0.0.1", L"5000", L"a"}, HubCommand::ControlM},
      {{L"-m", L"10.0.0.1", L"5000"}, HubCommand::ServiceHost},
      {{L"-u", L"x"}, HubCommand::ControlU},
      {{L"-u"}, HubCommand::ServiceHost},
      {{L"-plugin", L"a.so"}, HubCommand::ServiceHost},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.args).kind, c.kind) << c.args.size();
}

TEST(HubCommand, ControlMArgumentsGoInNetworkOrder) {
  const HubCommand command = parse({L"-m", L"192.168.1.20", L"5762", L"Q"});
  EXPECT_EQ(command.ipv4, inet_addr("192.168.1.20"));
  EXPECT_EQ(command.port, htons(5762));
  EXPECT_EQ(command.character, static_cast<DWORD>(L'Q'));
}

TEST(HubCommand, EmptyCharacterAndNonNumericPortGiveZero) {
  const HubCommand command = parse({L"-m", L"10.0.0.1", L"port", L""});
  EXPECT_EQ(command.port, 0);
  EXPECT_EQ(command.character, 0u);
  EXPECT_EQ(parse({L"-u", L""}).character, 0u);
}

TEST(HubCommand, ControlRequestTextShowsWhatWasGiven) {
  EXPECT_EQ(ControlRequestText(parse({L"-m", L"192.168.1.20", L"5762", L"Q"})),
            L"control request -m: ip=192.168.1.20 port=5762 char=81");
  EXPECT_EQ(ControlRequestText(parse({L"-u", L"x"})), L"control request -u: char=120");
}

TEST(HubCommand, RestartsOnlyUnderItsOwnNames) {
  EXPECT_EQ(OwnServiceForFile(L"sorvanehub")->serviceName, L"sorvanehub");
  EXPECT_EQ(OwnServiceForFile(L"SORVANEHUB.EXE")->imageName, L"sorvanehub.exe");
  EXPECT_EQ(OwnServiceForFile(L"sorvane.exe")->serviceName, L"sorvane");
  EXPECT_FALSE(OwnServiceForFile(L"hub-copy").has_value());
}

}  // namespace
