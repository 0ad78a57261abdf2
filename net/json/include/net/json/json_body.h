#pragma once
#include <json/value.h>

#include <stdexcept>
#include <string>

// JSON bodies travel as 8-bit text in the ANSI code page. The writer keeps
// those bytes as they are (JsonCpp's own writer would escape them) and, like
// the peers expect, writes compact text with keys in ascending order and one
// line feed at the end.
std::string WriteJsonBody(const Json::Value& value);

// Parses as far as the text allows; keys the parse did not reach read as missing. A text nested
// deeper than the reader goes reads as empty; it never throws.
Json::Value ParseJsonBody(const std::string& text);

// A strict parse of a whole text that must be one JSON object; false for anything else, a text
// nested deeper than the reader goes included. It never throws.
bool ParseJsonObject(const char* begin, const char* end, Json::Value& object);

// Reading a key by the type the command expects. A missing key reads as
// 0, "" or false; a value of the wrong kind throws JsonTypeError (bool never throws).
struct JsonTypeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

int JsonInt(const Json::Value& body, const char* key);
std::string JsonText(const Json::Value& body, const char* key);
bool JsonBool(const Json::Value& body, const char* key);
// A text key in UTF-16 (from the ANSI code page), cut to limit characters.
std::wstring RequestText(const Json::Value& body, const char* key, size_t limit = std::wstring::npos);
