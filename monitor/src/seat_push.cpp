/*
 * Turns pushes from seats into bounded values the monitor can keep. A push is read from the
 * package, parsed as JSON, checked and cut to length; a push that fails a step is logged and
 * dropped whole. SeatMessages then gathers the accepted messages of one seat, and ReadOfflineSeats
 * reads a plain address list under similar checks.
 */
#include <monitor/seat_push.h>

#include <merix/log.h>
#include <monitor/list_cut.h>
#include <net/text_conv.h>
#include <net/json/json_body.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

struct MessageKeys {
  const char* host;
  const char* text;
  const char* time;
};

void LogDropped(DWORD command, const char* why) {
  AfxLogNoise(AfxGetProgramLog(), L"CallAdminView::OnNetMsg->push 0x%X dropped: %S.", command, why);
}

}  // namespace

// The two kinds of push carry the same three values under different JSON keys, so the command
// picks the key set and the rest is shared.
std::optional<SeatMessage> ReadSeatMessage(package& reader, DWORD command) {
  const MessageKeys keys = command == CMD_CALLADMIN ? MessageKeys{"host_name", "txt", "create_time"}
                                                    : MessageKeys{"msg_host", "msg_txt", "msg_time"};
  SeatMessage message;
  auto body = std::make_unique_for_overwrite<char[]>(65536);  // the reader ends the text it writes
  try {
    message.ipv4 = reader.ReadU32();
    reader.ReadStr65535(body.get());
  } catch (const std::out_of_range&) {
    LogDropped(command, "body out of range");
    return std::nullopt;
  }
  Json::Value json;
  if (!ParseJsonObject(body.get(), body.get() + std::strlen(body.get()), json)) {
    LogDropped(command, "JSON does not parse");
    return std::nullopt;
  }
  std::string host, text;
  try {
    host = JsonText(json, keys.host);
    text = JsonText(json, keys.text);
    message.time = JsonInt(json, keys.time);
  } catch (const JsonTypeError&) {
    LogDropped(command, "a key of the wrong type");
    return std::nullopt;
  }
  if (host.empty()) {
    LogDropped(command, "no host name");
    return std::nullopt;
  }
  if (message.ipv4 == 0) {  // the seat is its address: without one no reply could reach it
    LogDropped(command, "no seat address");
    return std::nullopt;
  }
  AnsiToWide(host.c_str(), message.host);
  AnsiToWide(text.c_str(), message.text);
  CutWithMark(message.host, kKeptHostChars);
  CutWithMark(message.text, kKeptTextChars);
  return message;
}

void SeatMessages::Add(SeatMessage message) {
  // The host is copied into the batch before the next line moves the message away.
  SeatMessages one{message.ipv4, message.host, 1, {}};
  one.messages.push_back(std::move(message));
  Merge(std::move(one));
}

// The later batch decides address and name, and its messages go behind the present ones.
void SeatMessages::Merge(SeatMessages later) {
  ipv4 = later.ipv4;
  host = std::move(later.host);
  count += later.count;
  for (SeatMessage& message : later.messages) messages.push_back(std::move(message));
  // Only the oldest messages go; count still includes them.
  if (messages.size() > kMostSeatMessages) messages.erase(messages.begin(), messages.end() - kMostSeatMessages);
}

// The mark counts towards the limit, so most must be at least 1: with most 5, "abcdefg" becomes
// "abcd…".
void CutWithMark(std::wstring& text, size_t most) {
  if (text.size() <= most) return;
  text.resize(most - 1);
  text += L'…';
}

// With 40 bytes left, a count of 11 is refused because only 10 addresses fit. A refused push gives
// an empty list, as does a count of zero.
std::vector<DWORD> ReadOfflineSeats(package& reader) {
  std::vector<DWORD> addresses;
  try {
    const DWORD count = reader.ReadU32();
    // Each address takes 4 bytes: a count beyond the body is a broken push, not a reservation.
    if (count > (reader.Capacity() - reader.Position()) / 4) throw std::out_of_range("package out of range");
    while (addresses.size() < count && ListRowFits(reader, addresses.size())) addresses.push_back(reader.ReadU32());
    LogListCut(CMD_QUERY_OFFLINE_CLIENTS, addresses.size(), count);
  } catch (const std::out_of_range&) {
    LogDropped(CMD_QUERY_OFFLINE_CLIENTS, "list out of range");
    return {};
  }
  return addresses;
}
