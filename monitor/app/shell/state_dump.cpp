/*
 * Builds the whole state as text in memory and hands it over in one piece. Single values have a
 * line each time, while a list writes one line per row and nothing at all when it is empty. Wide
 * text becomes UTF-8 on the way.
 */
#include "shell/state_dump.h"

#include <merix/state_file.h>
#include <net/text_conv.h>
#include <win/unicode.h>

#include <sstream>

const std::string& StateDumpPath() { return StateFilePath(); }

void WriteStateDump(const ConsoleStateDump& state) {
  // Without a file named, nothing is formatted.
  if (StateFilePath().empty()) return;
  std::ostringstream out;
  out << "page=" << state.page << "\n";
  out << "voicelink=" << (state.voiceLink ? "up" : "down") << "\n";
  out << "badge=" << state.badge << "\n";
  out << "alert=" << (state.alertShown ? "shown" : "hidden") << " " << WideToUtf8(state.alertCount) << "\n";
  for (const auto& row : state.rows) {
    out << "row=";
    // The bar goes before each cell but the first: the cells A1 and 3 give "row=A1|3".
    for (size_t i = 0; i < row.size(); ++i) out << (i ? "|" : "") << WideToUtf8(row[i]);
    out << "\n";
  }
  // Pointers, because the braces copy what they hold: the lists themselves are not copied.
  for (const auto& [key, rows] : {std::pair{"common=", &state.commonRows}, std::pair{"timed=", &state.timedRows},
                                  std::pair{"theme=", &state.themes}})
    for (const auto& row : *rows) {
      out << key;
      for (size_t i = 0; i < row.size(); ++i) out << (i ? "|" : "") << WideToUtf8(row[i]);
      out << "\n";
    }
  out << "hint=" << WideToUtf8(state.hint) << "\n";
  out << "box=" << WideToUtf8(state.box) << "\n";
  for (const std::wstring& host : state.chats) out << "chat=" << WideToUtf8(host) << "\n";
  // Five numbers to a line, the paint gap last, after the processor time.
  for (const LoopTurns::Second& s : state.turns)
    out << "turn=" << s.second << " " << s.longestMs << " " << s.longestPaintMs << " " << s.longestCpuMs << " "
        << s.longestPaintGapMs << "\n";
  out << "evasiontabs=" << WideToUtf8(state.evasionTabs) << "\n";
  for (const auto& row : state.evasionRows) {
    out << "evasionrow=";
    for (size_t i = 0; i < row.size(); ++i) out << (i ? "|" : "") << WideToUtf8(row[i]);
    out << "\n";
  }
  out << "evasionalert=" << (state.evasionAlertShown ? "shown" : "hidden") << " " << WideToUtf8(state.evasionAlertCount)
      << "\n";
  out << "whitedialog=" << (state.whiteDialogOpen ? "open" : "closed") << "\n";
  for (const std::wstring& name : state.whiteRows) out << "white=" << WideToUtf8(name) << "\n";
  // The options are in the ANSI code page and the file is UTF-8, so they go through wide text.
  std::wstring options;
  AnsiToWide(state.options.c_str(), options);
  out << "options=" << WideToUtf8(options);  // the JSON text ends with its own line break
  WriteStateFile(out.str());
}
