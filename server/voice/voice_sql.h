#pragma once
#include <server/db/sql_statement.h>

#include <win/types.h>
#include <win/unicode.h>

#include <string>

namespace merix {

// Numbers go into statements as unsigned 32-bit values, texts as UTF-8.
inline SqlValue SqlU32(DWORD value) { return static_cast<std::int64_t>(value); }
inline SqlValue SqlText(const std::wstring& text) { return WideToUtf8(text); }

}  // namespace merix

namespace merix {
struct SysSetRow;
// The one settings row (id 1) of tSysSet.
SqlStatement SysSetReplaceStatement(const SysSetRow& row);
}  // namespace merix
