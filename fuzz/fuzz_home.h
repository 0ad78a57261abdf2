// The program folder of a fuzz target: fresh, with its logs written to /dev/null so that millions
// of runs format every log line and fill no disk.
#pragma once

#include <string>

// Makes the folder the program folder (TOLVANE_HOME) and opens the named log as the program log.
// Returns the folder.
std::string MakeFuzzHome(const wchar_t* logName);
