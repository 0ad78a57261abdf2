/*
 * Converts between the seat's values and service packages. The JSON builders return only the text,
 * which BuildStringPackage can take as its field; the readers go the other way, from the package's
 * string field through JSON to wide text, numbers and flags.
 */
#include "seat_protocol.h"

#include <memory>

#include <net/package.h>
#include <net/text_conv.h>
#include <net/json/json_body.h>
#include <net/protocol/call_interval.h>

namespace {

std::string ReadStringField(const BYTE* data, DWORD length) {
  std::unique_ptr<char[]> field(new char[65536]);
  package p(const_cast<BYTE*>(data), length);
  const DWORD n = p.ReadStr65535(field.get());
  // Built from the returned length, so zero bytes inside the field do not cut it short.
  return std::string(field.get(), n);
}

// The keys come host first but the values text first; swapped strings would still compile and put
// each under the other's key.
std::string BuildBody(const char* hostKey, const char* textKey, const char* timeKey, const std::string& text,
                      const std::string& host, int time) {
  Json::Value body(Json::objectValue);
  body[hostKey] = host;
  body[textKey] = text;
  body[timeKey] = time;
  return WriteJsonBody(body);
}

std::wstring Wide(const std::string& ansi) {
  std::wstring wide;
  AnsiToWide(ansi.c_str(), wide);
  return wide;
}

}  // namespace

PackageBytes BuildHeaderPackage(DWORD command, DWORD echo) {
  PackageBytes bytes(PACKAGE_HEADER_SIZE);
  package p;
  p.Init(bytes.data(), PACKAGE_HEADER_SIZE, command, echo);
  return bytes;
}

PackageBytes BuildStringPackage(DWORD command, const std::string& field) {
  // The field takes its own size plus 5 bytes, so 10 bytes of text make PACKAGE_HEADER_SIZE + 15.
  const DWORD size = PACKAGE_HEADER_SIZE + 4 + static_cast<DWORD>(field.size()) + 1;
  PackageBytes bytes(size);
  package p;
  // The echo is fixed at 0 here; BuildHeaderPackage lets its caller choose it.
  p.Init(bytes.data(), size, command, 0);
  p.WriteStrN(field.data(), static_cast<DWORD>(field.size()));
  return bytes;
}

std::string BuildCallAdminJson(const std::string& text, const std::string& host, int time) {
  return BuildBody("host_name", "txt", "create_time", text, host, time);
}

std::string BuildChatMsgJson(const std::string& text, const std::string& host, int time) {
  return BuildBody("msg_host", "msg_txt", "msg_time", text, host, time);
}

FrontDeskMessage ReadFrontDeskMessage(const BYTE* data, DWORD length) {
  const Json::Value body = ParseJsonBody(ReadStringField(data, length));
  FrontDeskMessage message;
  message.host = Wide(JsonText(body, "msg_host"));
  message.text = Wide(JsonText(body, "msg_txt"));
  message.time = JsonInt(body, "msg_time");
  return message;
}

ClientSettings ReadClientSettings(const BYTE* data, DWORD length) {
  const Json::Value body = ParseJsonBody(ReadStringField(data, length));
  ClientSettings settings;
  settings.chatAllowed = JsonBool(body, "arrowtalk");
  // Stores what EffectiveCallInterval makes of the number, not the raw value sent.
  settings.callInterval = EffectiveCallInterval(JsonInt(body, "timeinterval"));
  return settings;
}
