// Texts kept short for the windows that show them and the peers that relay them: cut to a number
// of characters, the last of them a mark that tells the reader something was left out.
#pragma once

#include <cstddef>
#include <string>

inline constexpr wchar_t kCutMark = L'…';

// The text itself when it has at most `limit` characters; otherwise its first limit - 1
// characters and the mark.
std::wstring CutWithMark(const std::wstring& text, std::size_t limit);
// The same for 8-bit text in the ANSI code page, counted in characters (one or two bytes each).
std::string CutAnsiWithMark(const std::string& text, std::size_t limit);
