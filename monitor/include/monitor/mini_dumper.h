// The console's crash dumper: a fatal signal writes a crash report beside the program, named
// after the program file with the date and time ("<program>.YYYY-MM-DD hh-mm-ss.dmp"), holding
// the signal, the failing thread and a symbolised backtrace; then the process ends with the exit
// code 128 + the signal number, so a crash is never reported as success.
#pragma once

#include <string>

class MiniDumper {
 public:
  // Installs the handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT once; later calls keep
  // the first folder. The folder ends with "/"; empty takes the program's own folder.
  static void Install(const std::string& folder = {});
  static bool IsInstalled();
};
