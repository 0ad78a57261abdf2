/*
 * Translates interface texts: a source string is looked up in a shared static table, and the
 * translation for the configured language comes back, or the source itself when there is none. The
 * table is read from a JSON file on the first GetText call. Sources it does not know are added
 * without translations and written back to that file at intervals, so the file collects the texts
 * a translator still has to fill in.
 */
#include <ui/lang_table.h>

#include <json/json.h>
#include <merix/config.h>
#include <merix/paths.h>
#include <win/clock.h>
#include <win/unicode.h>

#include <cstdio>

#include "alert.h"

std::map<std::wstring, LangTable::Translations> LangTable::s_table;
std::wstring LangTable::s_language;
LONGLONG LangTable::s_lastStoreTime = 0;
bool LangTable::s_notLoaded = true;

namespace {

LangTable::Alert g_alert = ShowAlertBox;
// A file that did not parse is never written over: its translations would be lost.
bool g_unreadable = false;

std::wstring TablePath() {
  wchar_t path[260];
  return AfxGetModulePath(path, 260, L"\\skin\\lang.json");
}

// The styled writer escapes every character beyond ASCII as \uXXXX; the table is UTF-8 text a
// translator reads, so those escapes go back to their characters. Other escapes stay.
std::string WithUtf8Characters(const std::string& styled) {
  std::string out;
  out.reserve(styled.size());
  for (std::size_t i = 0; i < styled.size(); ++i) {
    if (styled[i] != '\\' || i + 1 >= styled.size()) {
      out += styled[i];
      continue;
    }
    if (styled[i + 1] == 'u' && i + 5 < styled.size()) {
      unsigned code = std::stoul(styled.substr(i + 2, 4), nullptr, 16);
      std::size_t used = 6;
      if (code >= 0xD800 && code < 0xDC00 && styled.compare(i + 6, 2, "\\u") == 0 && i + 11 < styled.size()) {
        code = 0x10000 + ((code - 0xD800) << 10) + (std::stoul(styled.substr(i + 8, 4), nullptr, 16) - 0xDC00);
        used = 12;
      }
      // Escapes below 0x80, such as control characters, stay escaped because JSON does not allow
      // them raw. The loop adds the last step itself, hence used - 1.
      if (code >= 0x80) {
        out += WideToUtf8(std::wstring(1, static_cast<wchar_t>(code)));
        i += used - 1;
        continue;
      }
    }
    // Taking both characters at once keeps an escaped backslash followed by a u from being read as
    // the start of a Unicode escape.
    out += styled.substr(i, 2);  // an escape kept as it is, its second character included
    ++i;
  }
  return out;
}

}  // namespace

std::wstring ReadConfiguredLanguage() {
  wchar_t code[260];
  AfxGetConfigString(L"config", L"language", code, 260, L"");
  return code[0] ? code : L"chs";
}

// A missing, empty or unreadable file gives an empty vector. Otherwise the result is one byte
// longer than the file, and that last zero byte is where Load finds the end of the text.
std::vector<char> ReadWholeFile(const std::wstring& path) {
  std::vector<char> bytes;
  FILE* f = std::fopen(WideToUtf8(path).c_str(), "rb");
  if (!f) return bytes;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
    bytes.resize(static_cast<std::size_t>(size) + 1);
    if (std::fread(bytes.data(), 1, static_cast<std::size_t>(size), f) != static_cast<std::size_t>(size)) bytes.clear();
  }
  std::fclose(f);
  return bytes;
}

bool WriteWholeFile(const std::wstring& path, const char* bytes, std::size_t count) {
  FILE* f = std::fopen(WideToUtf8(path).c_str(), "wb");
  if (!f) return false;
  bool written = std::fwrite(bytes, 1, count, f) == count;
  // The file is closed even after a short write, and the close counts too, since buffered bytes
  // may fail to reach the disk only then.
  return std::fclose(f) == 0 && written;
}

std::wstring LangTable::GetText(const wchar_t* source) {
  if (s_notLoaded) {
    Load();
    // Set whatever Load achieved, so a missing or broken file is not read again on each lookup.
    s_notLoaded = false;
  }
  return Lookup(source);
}

std::wstring LangTable::GetLanguage() { return s_language; }

void LangTable::SetAlert(Alert alert) { g_alert = alert ? alert : ShowAlertBox; }

void LangTable::ResetForTest() {
  s_table.clear();
  s_language.clear();
  s_lastStoreTime = 0;
  s_notLoaded = true;
  g_unreadable = false;
}

void LangTable::Load() {
  s_language = ReadConfiguredLanguage();
  std::vector<char> bytes = ReadWholeFile(TablePath());
  // Without a file g_unreadable stays false, so Save may create one from the texts collected.
  if (bytes.empty()) return;
  s_table.clear();
  // Loading counts as a store, which holds back the first write for more than two seconds.
  s_lastStoreTime = ClockNowSeconds();
  Json::Value root;
  Json::Reader reader;
  const char* begin = bytes.data();
  if (!reader.parse(begin, begin + std::char_traits<char>::length(begin), root)) {  // up to the first zero byte
    g_unreadable = true;
    g_alert(Utf8ToWide(reader.getFormattedErrorMessages()), L"read json failed \"skin\\lang.json\"");
    return;
  }
  if (!root.isObject()) return;
  for (const std::string& source : root.getMemberNames()) {
    if (source.empty()) continue;
    const Json::Value& entry = root[source];
    Translations list;
    if (entry.isObject()) {
      for (const std::string& code : entry.getMemberNames()) {
        const Json::Value& text = entry[code];
        // Booleans pass because asString turns them into "true" or "false"; numbers and nested
        // values are skipped.
        if (code.empty() || !(text.isString() || text.isBool())) continue;
        list.emplace_back(Utf8ToWide(code), Utf8ToWide(text.asString()));
      }
    }
    s_table[Utf8ToWide(source)] = std::move(list);
  }
}

std::wstring LangTable::Lookup(const wchar_t* source) {
  if (!source || !*source) return {};
  std::wstring text(source);
  auto it = s_table.find(text);
  if (it != s_table.end()) {
    for (const auto& [code, translation] : it->second)
      if (code == s_language && !translation.empty()) return translation;
    return text;
  }
  s_table.emplace(text, Translations{});
  // Limits how often the whole file is rewritten: after a store at second 100, a new text at 102
  // stays in memory only, and one at 103 writes both.
  if (!g_unreadable && ClockNowSeconds() - s_lastStoreTime > 2) Save();
  return text;
}

void LangTable::Save() {
  try {
    Json::Value root(Json::objectValue);
    for (const auto& [source, list] : s_table) {
      Json::Value& entry = root[WideToUtf8(source)];
      for (const auto& [code, translation] : list) entry[WideToUtf8(code)] = WideToUtf8(translation);
    }
    // The complete text is built before WriteWholeFile truncates the file, so an exception up to
    // here leaves the old contents alone.
    const std::string styled = WithUtf8Characters(Json::StyledWriter().write(root));
    WriteWholeFile(TablePath(), styled.data(), styled.size());
    s_lastStoreTime = ClockNowSeconds();
  } catch (...) {
    // A failed save leaves the table as it is; the next collected text tries again.
  }
}
