/*
 * Checks where ConfiguredPort takes a port from: a built-in default, a key in the "config"
 * section, or an environment variable that overrides both. Each test creates its own TempHome
 * before touching the configuration, and ScopedVariable limits an override to one block or one
 * loop pass.
 */
#include <net/protocol/ports.h>

#include <merix/config.h>
#include <merix/testing/temp_home.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Unsets the variable again when the test ends, whatever it set.
struct ScopedVariable {
  // The final 1 makes setenv replace an existing value. Only the pointer to the name is kept for
  // the destructor, so the name must outlive the object, as the literals used here do.
  ScopedVariable(const char* name, const char* value) : name(name) { setenv(name, value, 1); }
  ~ScopedVariable() { unsetenv(name); }
  const char* name;
};

}  // namespace

TEST(Ports, DefaultsWithoutConfiguration) {
  merix_testing::TempHome home;
  struct Case {
    ServicePort port;
    WORD expected;
  };
  const Case cases[] = {{ServicePort::Voice, 6999},    {ServicePort::MonitorPush, 7777}, {ServicePort::VoiceEnd, 7779},
                        {ServicePort::Cloud, 6998},    {ServicePort::RemoteDb, 5762},    {ServicePort::Diskless, 5765},
                        {ServicePort::Discovery, 5560}};
  for (const Case& c : cases) EXPECT_EQ(ConfiguredPort(c.port), c.expected) << c.expected;
}

TEST(Ports, EachKeyOfTheConfigSectionMovesItsPort) {
  merix_testing::TempHome home;
  struct Case {
    ServicePort port;
    const wchar_t* key;
  };
  const Case cases[] = {{ServicePort::Voice, L"voiceport"},        {ServicePort::MonitorPush, L"monitorport"},
                        {ServicePort::VoiceEnd, L"voiceendport"},  {ServicePort::Cloud, L"cloudport"},
                        {ServicePort::RemoteDb, L"dbport"},        {ServicePort::Diskless, L"disklessport"},
                        {ServicePort::Discovery, L"discoveryport"}};
  // The seven ports get 40001 to 40007, all different from each other and from the defaults, so a
  // key wired to the wrong port shows up as a mismatch.
  WORD next = 40001;
  for (const Case& c : cases) {
    AfxSetConfigString(L"config", c.key, std::to_wstring(next).c_str());
    EXPECT_EQ(ConfiguredPort(c.port), next) << next;
    ++next;
  }
}

TEST(Ports, TheTestOverrideWinsOverTheConfiguration) {
  merix_testing::TempHome home;
  AfxSetConfigString(L"config", L"cloudport", L"41000");
  {
    ScopedVariable cloud("TOLVANE_CLOUD_PORT", "42000");
    EXPECT_EQ(ConfiguredPort(ServicePort::Cloud), 42000);
  }
  // Empty text, zero, 65536 (one above the largest WORD, 65535) and digits followed by letters are
  // all passed over, and the configured 41000 applies again.
  for (const char* unusable : {"", "0", "65536", "12ab"}) {
    ScopedVariable cloud("TOLVANE_CLOUD_PORT", unusable);
    EXPECT_EQ(ConfiguredPort(ServicePort::Cloud), 41000) << unusable;
  }
}
