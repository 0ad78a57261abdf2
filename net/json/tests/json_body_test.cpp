/*
 * Pins the JSON helpers from both sides: the exact bytes WriteJsonBody produces, and what the
 * lenient ParseJsonBody and the strict ParseJsonObject make of good, broken and very deep input.
 * The readers JsonInt, JsonText and JsonBool are checked on parsed bodies, where an absent key
 * gives an empty value but a present one of an unsuitable type may throw JsonTypeError. Expected
 * texts are compared whole, so key order, escaping and the closing line feed all count.
 */
#include <net/json/json_body.h>

#include <gtest/gtest.h>

TEST(JsonBody, WritesCompactSortedRawBytesWithLineFeed) {
  Json::Value body;
  body["txt"] = "\xBA\xF4\xBD\xD0\xCD\xF8\xB9\xDC";  // GBK "呼叫网管"
  body["host_name"] = "PC-01";
  body["create_time"] = 1700000000;
  body["flag"] = false;
  body["quote"] = "a\"b\\c\n\x01/";
  EXPECT_EQ(WriteJsonBody(body),
            "{\"create_time\":1700000000,\"flag\":false,\"host_name\":\"PC-01\","
            "\"quote\":\"a\\\"b\\\\c\\n\\u0001/\",\"txt\":\"\xBA\xF4\xBD\xD0\xCD\xF8\xB9\xDC\"}\n");
}

TEST(JsonBody, WritesEmptyObjectAndArrays) {
  Json::Value list(Json::arrayValue);
  list.append(1);
  // Above the signed 32-bit range, so it is stored as unsigned and takes the writer's uintValue
  // branch.
  list.append(Json::Value(4294967295u));
  EXPECT_EQ(WriteJsonBody(Json::Value(Json::objectValue)), "{}\n");
  EXPECT_EQ(WriteJsonBody(list), "[1,4294967295]\n");
}

TEST(JsonBody, KeepsRawBytesThroughTheParser) {
  const Json::Value body = ParseJsonBody("{\"t\":\"\xBA\xF4\xBD\xD0\"}");
  EXPECT_EQ(JsonText(body, "t"), "\xBA\xF4\xBD\xD0");
}

TEST(JsonBody, BrokenTextKeepsWhatWasRead) {
  // The text ends before the value of "b": "a" is kept, "b" reads as if absent.
  const Json::Value body = ParseJsonBody("{\"a\":5,\"b\":");
  EXPECT_EQ(JsonInt(body, "a"), 5);
  EXPECT_EQ(JsonInt(body, "b"), 0);
  EXPECT_EQ(JsonText(ParseJsonBody("not json"), "a"), "");
  // A root that is no object must not make the readers throw.
  EXPECT_EQ(JsonInt(ParseJsonBody("[1,2]"), "a"), 0);
}

struct ConversionCase {
  const char* json;
  int asInt;  // ignored when intThrows
  bool intThrows;
  const char* asText;  // null: throws
  bool asBool;
};

class JsonConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(JsonConversion, FollowsTheTypeRules) {
  const ConversionCase& c = GetParam();
  const Json::Value body = ParseJsonBody(std::string("{\"k\":") + c.json + "}");
  if (c.intThrows)
    EXPECT_THROW(JsonInt(body, "k"), JsonTypeError);
  else
    EXPECT_EQ(JsonInt(body, "k"), c.asInt);
  // A null asText picks the throwing branch, so "" stays free to mean an empty result, as for JSON
  // null.
  if (c.asText)
    EXPECT_EQ(JsonText(body, "k"), c.asText);
  else
    EXPECT_THROW(JsonText(body, "k"), JsonTypeError);
  EXPECT_EQ(JsonBool(body, "k"), c.asBool);
}

// Fractions are cut toward zero, so -7.9 gives -7. 2147483647 still fits an int, while one more
// throws instead of wrapping. Numbers refuse to be read as text, but true and false have one. As
// bool, zero, null, "" and {} are false.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonConversion,
    testing::Values(ConversionCase{"45", 45, false, nullptr, true}, ConversionCase{"0", 0, false, nullptr, false},
                    ConversionCase{"-7.9", -7, false, nullptr, true},
                    ConversionCase{"2147483647", 2147483647, false, nullptr, true},
                    ConversionCase{"2147483648", 0, true, nullptr, true},
                    ConversionCase{"-2147483649", 0, true, nullptr, true},
                    ConversionCase{"1e20", 0, true, nullptr, true}, ConversionCase{"true", 1, false, "true", true},
                    ConversionCase{"false", 0, false, "false", false}, ConversionCase{"\"abc\"", 0, true, "abc", true},
                    ConversionCase{"\"\"", 0, true, "", false}, ConversionCase{"null", 0, false, "", false},
                    ConversionCase{"[1]", 0, true, nullptr, true}, ConversionCase{"{}", 0, true, nullptr, false}));

TEST(JsonBody, DeepNestingReadsAsEmptyWithoutThrowing) {
  // The second text holds a readable "a" before the deep part, yet 0 is expected: too much nesting
  // discards the whole body, unlike a text that merely breaks off.
  for (const std::string& deep :
       {std::string(1000, '[') + std::string(1000, ']'), "{\"a\":1,\"b\":" + std::string(5000, '[')}) {
    Json::Value body;
    ASSERT_NO_THROW(body = ParseJsonBody(deep));
    EXPECT_EQ(JsonInt(body, "a"), 0);
  }
}

TEST(JsonBody, StrictObjectParseRefusesAllButOneWholeObject) {
  const struct {
    std::string text;
    bool object;
  } cases[] = {
      {"{\"host_name\":\"A01\"}", true},
      {"{\"host_name\":\"A01\"", false},
      {"[1]", false},
      {"host_name=A01", false},
      {"", false},
      {std::string(5000, '['), false},
      {"{\"a\":" + std::string(5000, '{'), false},
  };
  for (const auto& c : cases) {
    Json::Value object;
    bool parsed = false;
    // The end pointer sets the length, so the parser needs no terminator. The result is declared
    // outside because the macro runs its statement in a block of its own.
    ASSERT_NO_THROW(parsed = ParseJsonObject(c.text.data(), c.text.data() + c.text.size(), object));
    EXPECT_EQ(parsed, c.object) << c.text.substr(0, 40);
  }
}

TEST(JsonBody, MissingKeysReadAsEmpty) {
  const Json::Value body = ParseJsonBody("{}");
  EXPECT_EQ(JsonInt(body, "x"), 0);
  EXPECT_EQ(JsonText(body, "x"), "");
  EXPECT_FALSE(JsonBool(body, "x"));
}
