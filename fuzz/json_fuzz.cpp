// The JSON readers of every body: any text parses to a value or to nothing (the strict one to an
// object or to nothing), and the typed reads either answer or throw JsonTypeError.
#include <string>

#include <net/json/json_body.h>

#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  Json::Value object;
  Promise(!ParseJsonObject(text, text + size, object) || object.isObject(), "a strict parse yields an object");
  const Json::Value body = ParseJsonBody(std::string(text, size));
  // Keys the services read, of each kind.
  for (const char* key : {"voice_id", "id", "host_name", "txt", "callinterval", "arrowtalk", "msg_ip"}) {
    JsonBool(body, key);
    try {
      JsonInt(body, key);
    } catch (const JsonTypeError&) {
    }
    try {
      JsonText(body, key);
      RequestText(body, key, 64);
    } catch (const JsonTypeError&) {
    }
  }
  // What the writer makes of a parsed value parses again.
  if (body.isObject()) ParseJsonBody(WriteJsonBody(body));
  return 0;
}
