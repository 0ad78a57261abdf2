// One queued request of a link: a command and its optional body, a NUL-terminated text in the
// ANSI code page (normally a JSON text from the command builders).
#pragma once

#include <win/types.h>

#include <memory>
#include <string>

struct NetCmdItem {
  DWORD command = 0;
  int length = 0;  // bytes of the text with its terminator; 0 without a body
  std::unique_ptr<char[]> text;

  static std::unique_ptr<NetCmdItem> Make(DWORD command, const std::string& body = {});
};
