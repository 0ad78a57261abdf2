/*
 * Compares the builders' output with complete expected bodies, so a renamed key, a changed type or
 * a different sound in a slot fails at once. OptionsFixture supplies known settings, and Gbk turns
 * the same wide names into the bytes the bodies should hold. The sound names differ from one
 * another, which is what reveals a mix-up between prefix, background and text prefix.
 */
#include <net/protocol/command_builders.h>

#include <net/text_conv.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Converts through WideToAnsi, so expected texts can be written as readable wide literals and
// joined to the JSON around them.
std::string Gbk(const wchar_t* text) {
  std::string out;
  WideToAnsi(text, out);
  return out;
}

// Prefix 叮咚, background 神秘园之歌, text prefix 提示, voice 普通话-小宁, volume 50, area on.
struct OptionsFixture {
  // The default voice is one VoiceTypeRule maps to 2; a test that needs another name passes its
  // own. Volume, area and the other fields keep the defaults of MonitorOptions.
  OptionsFixture(const wchar_t* voice = L"普通话-小宁") {
    options.sounds = CastSoundSet(L"叮咚", L"神秘园之歌", L"提示", voice);
  }
  MonitorOptions options;
};

}  // namespace

TEST(CommandBuilders, StoppingTheIdleSeatAnnouncement) {
  OptionsFixture fixture;
  std::string out;
  // An empty host list and a false flag must both appear in the body instead of being left out.
  BuildNullHostCastJson("", fixture.options, false, out);
  EXPECT_EQ(out, "{\"bPlay\":false,\"voice_area\":true,\"voice_bg\":\"" + Gbk(L"神秘园之歌") +
                     "\",\"voice_gigital\":false,\"voice_host\":\"\",\"voice_pre\":\"" + Gbk(L"叮咚") +
                     "\",\"voice_type\":2,\"voice_volume\":50}\n");
}

TEST(CommandBuilders, VoiceTypeRule) {
  struct Case {
    const wchar_t* voice;
    int type;
  };
  // The second name has the voice in the middle, which shows that the rule looks for a part and
  // not for equality. The third differs only in its last character and falls back to 1.
  const Case cases[] = {{L"普通话-小宁", 2}, {L"女声普通话-小宁(标准)", 2}, {L"普通话-小燕", 1}, {L"", 1}};
  for (const Case& c : cases) EXPECT_EQ(VoiceTypeRule(CastSoundSet(L"", L"", L"", c.voice)), c.type) << c.type;
}

TEST(CommandBuilders, BodiesByteForByte) {
  OptionsFixture fixture;
  MonitorOptions& o = fixture.options;
  const std::string pre = Gbk(L"叮咚"), bg = Gbk(L"神秘园之歌"), txt = Gbk(L"提示");
  struct Case {
    const char* name;
    // The builders have different parameters; a lambda binds them per case and leaves only the
    // output string open, so one loop can run them all.
    std::function<void(std::string&)> build;
    std::string expected;
  };
  // The two cast voice cases differ only in the system flag: true forces voice_type 1, false lets
  // the fixture's voice give 2. The text voice case expects the plain prefix under voice_bg and
  // the text prefix under voice_pre. Quotes and line feeds in caller texts must arrive escaped.
  const Case cases[] = {
      {"text voice", [&](std::string& s) { BuildTextVoiceJson("a.wav", o, 3, "hi \"you\"", s); },
       "{\"id\":3,\"sys_type\":0,\"voice_bg\":\"" + pre + "\",\"voice_filename\":\"a.wav\",\"voice_pre\":\"" + txt +
           "\",\"voice_txt\":\"hi \\\"you\\\"\",\"voice_type\":2,\"voice_volume\":50}\n"},
      {"call voice", [&](std::string& s) { BuildCallVoiceJson("12", "A12", o, "go", s); },
       "{\"voice_area\":true,\"voice_bg\":\"" + bg +
           "\",\"voice_gigital\":false,\"voice_host\":\"A12\","
           "\"voice_hostnum\":\"12\",\"voice_pre\":\"" +
           pre +
           "\",\"voice_txt\":\"go\",\"voice_type\":2,"
           "\"voice_volume\":50}\n"},
      {"cast voice, system", [&](std::string& s) { BuildCastVoiceJson("c", o, 4, 600, "t", true, s); },
       "{\"voice_bg\":\"" + bg + "\",\"voice_content\":\"c\",\"voice_id\":4,\"voice_pre\":\"" + pre +
           "\",\"voice_sys\":true,\"voice_theme\":\"t\",\"voice_time\":600,\"voice_type\":1,\"voice_volume\":50}\n"},
      {"cast voice, user", [&](std::string& s) { BuildCastVoiceJson("c", o, 4, 600, "t", false, s); },
       "{\"voice_bg\":\"" + bg + "\",\"voice_content\":\"c\",\"voice_id\":4,\"voice_pre\":\"" + pre +
           "\",\"voice_sys\":false,\"voice_theme\":\"t\",\"voice_time\":600,\"voice_type\":2,\"voice_volume\":50}\n"},
      {"call admin", [&](std::string& s) { BuildCallAdminVoiceJson("x\ny", o, "A1", s); },
       "{\"voice_area\":true,\"voice_bg\":\"" + bg +
           "\",\"voice_gigital\":false,\"voice_host\":\"A1\","
           "\"voice_pre\":\"" +
           pre + "\",\"voice_txt\":\"x\\ny\",\"voice_type\":2,\"voice_volume\":50}\n"},
      {"chat", [&](std::string& s) { BuildChatMsgJson("A1", "16885952", 1700000000, "ok", s); },
       "{\"msg_host\":\"A1\",\"msg_ip\":\"16885952\",\"msg_time\":1700000000,\"msg_txt\":\"ok\"}\n"},
      {"theme", [&](std::string& s) { BuildThemeJson(2, "t", "c", false, s); },
       "{\"voice_content\":\"c\",\"voice_id\":2,\"voice_sys\":false,\"voice_theme\":\"t\"}\n"},
      {"time cast", [&](std::string& s) { BuildTimeCastJson(2, "08:00|09:00", true, s); },
       "{\"voice_id\":2,\"voice_sys\":true,\"voice_time\":\"08:00|09:00\"}\n"},
      {"time cast edit", [&](std::string& s) { BuildTimeCastEditJson(9, "08:00", 2, false, s); },
       "{\"id\":9,\"voice_id\":2,\"voice_sys\":false,\"voice_time\":\"08:00\"}\n"},
      {"theme id", [&](std::string& s) { BuildThemeIdJson(2, "t", s); }, "{\"voice_id\":2,\"voice_theme\":\"t\"}\n"},
      {"id", [&](std::string& s) { BuildIdJson(9, s); }, "{\"id\":9}\n"},
      {"voice id", [&](std::string& s) { BuildVoiceIdJson(-1, s); }, "{\"voice_id\":-1}\n"},
  };
  for (const Case& c : cases) {
    // A new string per case, so a builder that wrote nothing could not pass on the previous
    // result.
    std::string out;
    c.build(out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

TEST(CommandBuilders, SettingsFromEveryOption) {
  // The settings carry the voice name itself, not the type number derived from it.
  OptionsFixture fixture(L"普通话-小燕");
  MonitorOptions& o = fixture.options;
  o.needcastip = true;
  o.callinterval = 45;
  o.evasiontip = true;
  // Zero and false are valid settings here and must be written as they are, not replaced by the
  // defaults 50 and true.
  o.volume = 0;
  o.area = false;
  o.starttimecast = true;
  std::string out;
  BuildSettingsJson(o, out);
  EXPECT_EQ(out,
            "{\"area\":false,\"arrowtalk\":false,\"calladmintip\":false,\"callinterval\":45,"
            "\"evasiontip\":true,\"needcastip\":true,\"nomalcastpre\":\"" +
                Gbk(L"叮咚") + "\",\"starttimecast\":true,\"timecastbg\":\"" + Gbk(L"神秘园之歌") +
                "\",\"txtcastpre\":\"" + Gbk(L"提示") + "\",\"voicetype\":\"" + Gbk(L"普通话-小燕") +
                "\",\"volume\":0}\n");
}

TEST(CommandBuilders, EmptySoundNamesAreEmptyTexts) {
  // Default options hold empty sound names. They must become "" and not null or missing keys, and
  // an empty voice name gives type 1.
  MonitorOptions options;
  std::string out;
  BuildNullHostCastJson("1|2", options, true, out);
  EXPECT_EQ(out,
            "{\"bPlay\":true,\"voice_area\":true,\"voice_bg\":\"\",\"voice_gigital\":false,"
            "\"voice_host\":\"1|2\",\"voice_pre\":\"\",\"voice_type\":1,\"voice_volume\":50}\n");
}
