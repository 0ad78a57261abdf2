// A small INI text: "[section]" lines, "key=value" lines, UTF-8. Values escape backslash, line
// feed and carriage return so that any text survives one line. Order of sections and keys is kept.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace merix_internal {

class IniDocument {
 public:
  static IniDocument Parse(const std::string& text);
  std::string Serialize() const;

  std::optional<std::wstring> Get(const std::wstring& section, const std::wstring& key) const;
  void Set(const std::wstring& section, const std::wstring& key, const std::wstring& value);

 private:
  struct Section {
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> values;
  };
  std::vector<Section> m_sections;
};

}  // namespace merix_internal
