#pragma once
// GDI text output and measurement on device contexts, drawn with the same Pango engine as the
// GDI+ text. The DC's selected font, colours, background mode and clip are honoured.
#include <win/gdi.h>
#include <win/rect.h>

#include <gdiplus/font.h>

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

// count -1: up to the terminating zero. Answers the height of the text drawn (0 on failure).
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);

namespace Gdiplus {
// The face, pixel size and style a logical font stands for.
FontSpec FontSpecFromLogFont(const LOGFONTW& font);
}  // namespace Gdiplus
