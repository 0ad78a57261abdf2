/*
 * Turns INI text into ordered sections of key and value pairs and back, converting between UTF-8
 * and wide strings at that border. Parse and Serialize are inverses for the values, through
 * Unescape and Escape. Comments, blank lines and lines that fit no section are not kept, so
 * reading a file and writing it back drops them.
 */
#include "ini_document.h"

#include <sstream>

#include <win/unicode.h>

namespace merix_internal {
namespace {

std::string Escape(const std::string& value) {
  std::string out;
  for (char c : value) {
    // The backslash is escaped too, so that a literal backslash followed by n does not come back
    // as a line feed.
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string Unescape(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is kept as it is.
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char next = value[++i];
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    } else {
      out += value[i];
    }
  }
  return out;
}

std::string Trim(const std::string& s) {
  const size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t\r") - begin + 1);
}

}  // namespace

IniDocument IniDocument::Parse(const std::string& text) {
  IniDocument doc;
  std::istringstream in(text);
  std::string line;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') continue;
    if (trimmed.front() == '[' && trimmed.back() == ']') {
      doc.m_sections.push_back({Utf8ToWide(trimmed.substr(1, trimmed.size() - 2)), {}});
      // The push may move the vector's elements, so the pointer is taken anew after each one.
      current = &doc.m_sections.back();
      continue;
    }
    const size_t eq = line.find('=');
    if (!current || eq == std::string::npos) continue;
    // The split uses the untrimmed line: " a = b" gives the key "a" and the value " b", leading
    // space included. Further equals signs belong to the value.
    current->values.emplace_back(Utf8ToWide(Trim(line.substr(0, eq))), Utf8ToWide(Unescape(line.substr(eq + 1))));
  }
  return doc;
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (const Section& s : m_sections) {
    out += "[" + WideToUtf8(s.name) + "]\n";
    for (const auto& [key, value] : s.values) out += WideToUtf8(key) + "=" + Escape(WideToUtf8(value)) + "\n";
    out += "\n";
  }
  return out;
}

// Sections of the same name are searched in turn, and the first match wins.
std::optional<std::wstring> IniDocument::Get(const std::wstring& section, const std::wstring& key) const {
  for (const Section& s : m_sections) {
    if (s.name != section) continue;
    for (const auto& [k, v] : s.values)
      if (k == key) return v;
  }
  return std::nullopt;
}

void IniDocument::Set(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  for (Section& s : m_sections) {
    if (s.name != section) continue;
    for (auto& [k, v] : s.values) {
      if (k == key) {
        v = value;
        return;
      }
    }
    // A new key goes to the first section of that name, which Get searches first, so the value set
    // is the one found even if a later duplicate holds the key.
    s.values.emplace_back(key, value);
    return;
  }
  m_sections.push_back({section, {{key, value}}});
}

}  // namespace merix_internal
