/*
 * Parses JSON text and reads single keys of the result as int, text or bool. ParseJsonBody keeps
 * what a failed parse reached, while ParseJsonObject reports failure; both catch the JsonCpp
 * exception for deep nesting. The key readers share member, which presents a missing key as a null
 * value, and then choose by the stored type. JsonInt and JsonText throw JsonTypeError for kinds
 * they cannot turn into a result, and RequestText passes that on.
 */
#include <net/json/json_body.h>

#include <json/reader.h>
#include <json/value.h>
#include <net/text_conv.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The reference points into body or at the static null value, so it must not outlive body. The
// isObject test comes first because find fails on arrays and plain values.
const Json::Value& member(const Json::Value& body, const char* key) {
  static const Json::Value missing;
  if (!body.isObject()) return missing;
  const Json::Value* found = body.find(key, key + std::char_traits<char>::length(key));
  return found ? *found : missing;
}

int toInt32(double value, const char* key) {
  const double cut = std::trunc(value);
  // The negated form also refuses NaN, for which both comparisons are false. Truncation comes
  // before the test, so 2147483647.5 is accepted as 2147483647.
  if (!(cut >= std::numeric_limits<int>::min() && cut <= std::numeric_limits<int>::max()))
    throw JsonTypeError(std::string("out of int range: ") + key);
  return static_cast<int>(cut);
}

}  // namespace

Json::Value ParseJsonBody(const std::string& text) {
  Json::Value root;
  Json::Reader reader;
  try {
    reader.parse(text, root, false);  // a failed parse keeps what it read
  } catch (const Json::Exception&) {
    return Json::Value();  // nested too deep for the reader: nothing of it is trusted
  }
  return root;
}

bool ParseJsonObject(const char* begin, const char* end, Json::Value& object) {
  const std::unique_ptr<Json::CharReader> parser(Json::CharReaderBuilder().newCharReader());
  try {
    // A text such as [1] parses but is no object, so false can leave object already overwritten.
    return parser->parse(begin, end, &object, nullptr) && object.isObject();
  } catch (const Json::Exception&) {
    return false;
  }
}

int JsonInt(const Json::Value& body, const char* key) {
  const Json::Value& value = member(body, key);
  switch (value.type()) {
    case Json::nullValue:
      return 0;
    case Json::booleanValue:
      return value.asBool() ? 1 : 0;
    case Json::intValue:
      // The range is tested in the wide type, before the cast could change a value such as
      // -3000000000.
      if (value.asLargestInt() < std::numeric_limits<int>::min() ||
          value.asLargestInt() > std::numeric_limits<int>::max())
        throw JsonTypeError(std::string("out of int range: ") + key);
      return static_cast<int>(value.asLargestInt());
    case Json::uintValue:
      if (value.asLargestUInt() > static_cast<Json::LargestUInt>(std::numeric_limits<int>::max()))
        throw JsonTypeError(std::string("out of int range: ") + key);
      return static_cast<int>(value.asLargestUInt());
    case Json::realValue:
      return toInt32(value.asDouble(), key);
    default:
      throw JsonTypeError(std::string("not a number: ") + key);
  }
}

std::string JsonText(const Json::Value& body, const char* key) {
  const Json::Value& value = member(body, key);
  switch (value.type()) {
    case Json::nullValue:
      return {};
    case Json::booleanValue:
      return value.asBool() ? "true" : "false";
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      value.getString(&begin, &end);
      // Using both ends keeps zero characters inside the text.
      return std::string(begin, end);
    }
    default:
      throw JsonTypeError(std::string("not a text: ") + key);
  }
}

bool JsonBool(const Json::Value& body, const char* key) {
  const Json::Value& value = member(body, key);
  switch (value.type()) {
    case Json::nullValue:
      return false;
    case Json::booleanValue:
      return value.asBool();
    case Json::intValue:
      return value.asLargestInt() != 0;
    case Json::uintValue:
      return value.asLargestUInt() != 0;
    case Json::realValue:
      return value.asDouble() != 0.0;
    case Json::stringValue: {
      const char* begin = nullptr;
      const char* end = nullptr;
      value.getString(&begin, &end);
      // Any non-empty text counts as true, "0" and "false" included.
      return begin != end;
    }
    default:
      return value.size() != 0;
  }
}

std::wstring RequestText(const Json::Value& body, const char* key, size_t limit) {
  std::wstring text;
  // Passing c_str ends the text at its first zero character.
  AnsiToWide(JsonText(body, key).c_str(), text);
  // The cut follows the conversion, so it cannot split a two-byte GBK character.
  if (text.size() > limit) text.resize(limit);
  return text;
}
