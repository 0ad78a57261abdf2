/*
 * Accepts t or T, alone or after one - or /.
 */
#include <monitor/match_option.h>

#include <cwctype>

bool MatchOption(const wchar_t* text) {
  if (!text) return false;
  if (*text == L'-' || *text == L'/') ++text;
  return std::towlower(text[0]) == L't' && text[1] == 0;
}
