/*
 * Writes a Json::Value tree as one line of compact JSON. WriteJsonBody owns the output string and
 * hands it by reference to writeValue, which appends to it and calls itself for array elements and
 * object members; texts and keys both go through writeQuoted. Bytes are not converted between
 * character sets, so the body keeps the encoding the caller put in.
 */
#include <net/json/json_body.h>

#include <json/writer.h>

#include <cstdio>

namespace {

void writeQuoted(std::string& out, const char* begin, const char* end) {
  out += '"';
  for (const char* p = begin; p != end; ++p) {
    // Unsigned, because where char is signed a GBK byte such as 0xBA would be negative and land in
    // the control-character branch below.
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);  // bytes above 0x7F stay raw (GBK)
        }
    }
  }
  out += '"';
}

void writeValue(std::string& out, const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      out += "null";
      break;
    case Json::intValue:
      out += std::to_string(value.asLargestInt());
      break;
    case Json::uintValue:
      out += std::to_string(value.asLargestUInt());
      break;
    case Json::realValue:
      out += Json::valueToString(value.asDouble());
      break;
    case Json::booleanValue:
      out += value.asBool() ? "true" : "false";
      break;
    case Json::stringValue: {
      // Both start as null, so if getString sets neither, the range is empty and "" is written.
      const char* begin = nullptr;
      const char* end = nullptr;
      value.getString(&begin, &end);
      writeQuoted(out, begin, end);
      break;
    }
    case Json::arrayValue: {
      out += '[';
      for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
        if (i) out += ',';
        writeValue(out, value[i]);
      }
      out += ']';
      break;
    }
    case Json::objectValue: {
      out += '{';
      bool first = true;
      // Members iterate in ascending byte order of their keys.
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        const std::string key = it.name();
        writeQuoted(out, key.data(), key.data() + key.size());
        out += ':';
        writeValue(out, *it);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

std::string WriteJsonBody(const Json::Value& value) {
  std::string out;
  writeValue(out, value);
  // Added here and not in writeValue, whose recursion would put a line feed after nested values
  // too.
  out += '\n';
  return out;
}
