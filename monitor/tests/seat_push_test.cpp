/*
 * Feeds raw package bytes to ReadSeatMessage and ReadOfflineSeats and checks what they extract or
 * refuse. SeatPush builds the bytes of a push, and Read puts a package view over them, positioned
 * behind the header, and passes it on with the command. A refused push comes back as an empty
 * optional, a refused seat list as an empty vector.
 */
#include "package_bytes.h"

#include <monitor/seat_push.h>

#include <net/package.h>
#include <net/text_conv.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The bytes are taken by value because package only views its buffer: the parameter keeps them
// alive until the message has been read.
std::optional<SeatMessage> Read(std::vector<BYTE> bytes, DWORD command) {
  package reader(bytes.data(), static_cast<DWORD>(bytes.size()));
  return ReadSeatMessage(reader, command);
}

TEST(ReadSeatMessage, ReadsCallsAndChatMessagesByTheirOwnKeys) {
  const auto call = Read(SeatPush(CMD_CALLADMIN, 0x0400007F,
                                  Ansi(L"{\"create_time\":1700000000,\"host_name\":\"A01\",\"txt\":\"呼叫网管\"}")),
                         CMD_CALLADMIN);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->ipv4, 0x0400007Fu);
  EXPECT_EQ(call->host, L"A01");
  EXPECT_EQ(call->text, L"呼叫网管");
  EXPECT_EQ(call->time, 1700000000);

  // The command decides which keys are read: host_name, txt and create_time for a call, msg_host,
  // msg_txt and msg_time for a chat message.
  const auto chat =
      Read(SeatPush(CMD_SENDMSG2MONITOR, 5, Ansi(L"{\"msg_host\":\"B02\",\"msg_time\":7,\"msg_txt\":\"你好\"}")),
           CMD_SENDMSG2MONITOR);
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->host, L"B02");
  EXPECT_EQ(chat->text, L"你好");
  EXPECT_EQ(chat->time, 7);
}

TEST(ReadSeatMessage, PushesThatCannotBeReadAreDroppedNotRowed) {
  struct Case {
    const char* what;
    std::string json;
  };
  // These pushes carry the non-zero address 1, so a refusal comes from the JSON text and not from
  // the address.
  const Case cases[] = {
      {"not JSON", "host_name=A01"},
      {"cut short", "{\"host_name\":\"A01\",\"txt\":"},
      {"no host", "{\"txt\":\"呼叫网管\",\"create_time\":1}"},
      {"empty host", "{\"host_name\":\"\",\"txt\":\"x\",\"create_time\":1}"},
      {"host of the wrong type", "{\"host_name\":[1],\"txt\":\"x\",\"create_time\":1}"},
      {"time of the wrong type", "{\"host_name\":\"A01\",\"txt\":\"x\",\"create_time\":\"soon\"}"},
      {"not an object", "[\"A01\"]"},
      {"nested deeper than the reader goes", std::string(5000, '[')},
  };
  for (const Case& c : cases) EXPECT_FALSE(Read(SeatPush(CMD_CALLADMIN, 1, c.json), CMD_CALLADMIN)) << c.what;
  EXPECT_FALSE(
      Read(SeatPush(CMD_CALLADMIN, 0, "{\"host_name\":\"A01\",\"txt\":\"x\",\"create_time\":1}"), CMD_CALLADMIN))
      << "no seat address";

  // Two body bytes are fewer than the four an address takes. A failing package read throws, yet
  // the caller must simply get an empty result.
  std::vector<BYTE> headerOnly = SeatPush(CMD_CALLADMIN, 1, "{}");
  headerOnly.resize(PACKAGE_HEADER_SIZE + 2);
  EXPECT_FALSE(Read(headerOnly, CMD_CALLADMIN));
}

TEST(ReadSeatMessage, ALongNameOrTextIsKeptCutWithAMark) {
  // Both texts exceed their limits, but the whole push stays below the 65536-byte buffer; a larger
  // one would throw inside SeatPush.
  const std::string json =
      "{\"host_name\":\"" + std::string(300, 'H') + "\",\"txt\":\"" + std::string(60000, 'x') + "\",\"create_time\":1}";
  const auto message = Read(SeatPush(CMD_CALLADMIN, 5, json), CMD_CALLADMIN);
  ASSERT_TRUE(message);
  // The mark counts towards the limit, hence one character less than the limit before it.
  EXPECT_EQ(message->host, std::wstring(kKeptHostChars - 1, L'H') + L"…");
  EXPECT_EQ(message->text, std::wstring(kKeptTextChars - 1, L'x') + L"…");
}

TEST(ReadOfflineSeats, ReadsTheListAndRefusesACountBeyondTheBody) {
  std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(bytes.data(), CMD_QUERY_OFFLINE_CLIENTS, 0);
  p.WriteU32(2);
  p.WriteU32(11);
  p.WriteU32(12);
  bytes.resize(p.Length());
  package whole(bytes.data(), static_cast<DWORD>(bytes.size()));
  EXPECT_EQ(ReadOfflineSeats(whole), (std::vector<DWORD>{11, 12}));

  // The count starts right behind the 40-byte header. It now asks for 12 bytes of addresses where
  // 8 follow, and the two readable ones must not be returned either.
  bytes[40] = 3;  // one more than the body holds
  package broken(bytes.data(), static_cast<DWORD>(bytes.size()));
  EXPECT_TRUE(ReadOfflineSeats(broken).empty());
}

}  // namespace
