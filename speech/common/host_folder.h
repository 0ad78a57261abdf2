// Where the host program lives: its logs go below this folder.
#ifndef SPEECH_HOST_FOLDER_H
#define SPEECH_HOST_FOLDER_H

#include <string>

constexpr char kPathSeparator = '/';

// TOLVANE_HOME when set, else the folder of the running executable; without
// a trailing separator.
std::string HostProgramFolder();

#endif
