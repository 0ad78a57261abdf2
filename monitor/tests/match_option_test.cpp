/*
 * Runs a table of texts through MatchOption and names the failing text, printing (null) where a
 * null pointer could not be streamed as text.
 */
#include <monitor/match_option.h>

#include <gtest/gtest.h>

TEST(MatchOption, AcceptsTheOptionAfterOneOptionalPrefixInAnyCase) {
  struct Case {
    const wchar_t* text;
    bool accepted;
  };
  const Case cases[] = {
      {L"t", true},    {L"T", true}, {L"-t", true}, {L"/T", true}, {L"--t", false}, {L"tt", false},
      {L"-t ", false}, {L"", false}, {L"-", false}, {L"x", false}, {L"/-t", false}, {nullptr, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchOption(c.text), c.accepted) << (c.text ? c.text : L"(null)");
}
