/*
 * Writes the console's state as key=value lines to a side file, then renames that over the real
 * one; without a path from the environment it does nothing.
 */
#include "state_dump.h"

#include <net/text_conv.h>
#include <win/unicode.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

const std::string& StateDumpPath() {
  // Read once, at the first call; a later change of the variable has no effect.
  static const std::string path = std::getenv("TOLVANE_STATE_FILE") ? std::getenv("TOLVANE_STATE_FILE") : "";
  return path;
}

void WriteStateDump(const ConsoleStateDump& state) {
  const std::string& path = StateDumpPath();
  if (path.empty()) return;
  const std::string partial = path + ".part";
  {
    // The enclosing block closes the stream, so the text is flushed before the rename.
    std::ofstream out(partial, std::ios::trunc);
    out << "page=" << state.page << "\n";
    out << "voicelink=" << (state.voiceLink ? "up" : "down") << "\n";
    out << "badge=" << state.badge << "\n";
    out << "alert=" << (state.alertShown ? "shown" : "hidden") << " " << WideToUtf8(state.alertCount) << "\n";
    for (const auto& row : state.rows) {
      out << "row=";
      for (size_t i = 0; i < row.size(); ++i) out << (i ? "|" : "") << WideToUtf8(row[i]);
      out << "\n";
    }
    for (const std::wstring& host : state.chats) out << "chat=" << WideToUtf8(host) << "\n";
    std::wstring options;
    // Goes through UTF-16 because the options come in the ANSI code page.
    AnsiToWide(state.options.c_str(), options);
    out << "options=" << WideToUtf8(options);  // the JSON text ends with its own line break
  }
  std::rename(partial.c_str(), path.c_str());  // readers never see half a file
}
