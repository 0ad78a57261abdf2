// Where named objects shared between processes live: one file per name in a per-user folder.
#pragma once

#include <string>

#include <win/types.h>

namespace win_internal {

// "<runtime folder>/tolvane-<uid>-<name with unsafe characters replaced><suffix>".
std::string RuntimeObjectPath(LPCWSTR name, const char* suffix);

}  // namespace win_internal
