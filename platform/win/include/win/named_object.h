// Where the named objects shared between processes of one user live (mutexes, mappings and the
// raise doorbells): one file per name in the per-user runtime folder.
#pragma once

#include <string>

#include <win/types.h>

namespace win {

// "<runtime folder>/tolvane-<uid>-<name with unsafe characters replaced><suffix>".
std::string NamedObjectPath(LPCWSTR name, const char* suffix);

}  // namespace win
