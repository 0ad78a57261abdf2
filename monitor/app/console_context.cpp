/*
 * Reads four ports from the "config" section. A value outside 1 to 65535, such as 0 or 70000,
 * leaves that port at the default ConsolePorts gives it.
 */
#include "console_context.h"

#include <merix/config.h>

ConsolePorts ReadConsolePorts() {
  ConsolePorts ports;
  const auto port = [](const wchar_t* key, WORD fallback) {
    const int value = AfxGetConfigInt(L"config", key, fallback);
    return value > 0 && value < 65536 ? static_cast<WORD>(value) : fallback;
  };
  ports.cloud = port(L"cloudport", ports.cloud);
  ports.voice = port(L"voiceport", ports.voice);
  ports.push = port(L"monitorport", ports.push);
  ports.voiceEnd = port(L"voiceendport", ports.voiceEnd);
  return ports;
}
