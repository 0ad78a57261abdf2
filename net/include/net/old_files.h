// Deletion of old log and dump files, so that program folders do not fill up.
#pragma once

#include <win/types.h>

// Files in the folder (not below it) matching the pattern and last written more than seven days
// ago are deleted, read-only ones too. A signalled stop event ends the work between two files.
void DeleteOldFilesWorker(HANDLE stopEvent, const wchar_t* folder, const wchar_t* pattern);
void DeleteOldFiles(const wchar_t* folder, const wchar_t* pattern, HANDLE stopEvent = nullptr);
// When counter is a multiple of 20: old "*.log" files of the log folder and "*.dmp" files of the
// dump folder go, and counter becomes 0. Otherwise nothing happens.
void DeleteOldFilesInDirs(DWORD& counter, HANDLE stopEvent = nullptr);
