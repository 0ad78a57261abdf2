// For tests of a running program: when the environment names a file (TOLVANE_STATE_FILE), the
// program keeps in it what its windows show, as "key=value" lines in UTF-8. The file is replaced
// whole, so a reader never sees half of it.
#pragma once

#include <string>

// The file named by the environment, or empty when there is none.
const std::string& StateFilePath();
// Replaces the file's content; nothing when no file is named.
void WriteStateFile(const std::string& text);
