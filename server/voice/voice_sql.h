#pragma once
#include <server/db/sql_statement.h>

#include <win/types.h>
#include <win/unicode.h>

#include <string>

struct MonitorOptions;

namespace merix {

// Numbers go into statements as unsigned 32-bit values, texts as UTF-8.
inline SqlValue SqlU32(DWORD value) { return static_cast<std::int64_t>(value); }
inline SqlValue SqlText(const std::wstring& text) { return WideToUtf8(text); }

// A stored UTF-8 text in UTF-16, cut to limit characters.
inline std::wstring StoredText(const char* utf8, size_t limit) {
  std::wstring text = Utf8ToWide(utf8);
  if (text.size() > limit) text.resize(limit);
  return text;
}

// The one settings row (id 1) of tSysSet.
SqlStatement SysSetReplaceStatement(const MonitorOptions& settings);

}  // namespace merix
