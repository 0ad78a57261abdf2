// The input-method context of a window. The display feeds it: a committed composition is stored as
// the result string, then WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION (GCS_RESULTSTR) and
// WM_IME_ENDCOMPOSITION are posted. DefWindowProc turns WM_IME_COMPOSITION into WM_IME_CHAR
// messages and WM_IME_CHAR into WM_CHAR.
#pragma once

#include <win/rect.h>
#include <win/types.h>

constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr DWORD CFS_DEFAULT = 0x0000;
constexpr DWORD CFS_POINT = 0x0002;
constexpr DWORD CFS_FORCE_POSITION = 0x0020;

struct COMPOSITIONFORM {
  DWORD dwStyle;
  POINT ptCurrentPos;
  RECT rcArea;
};
typedef COMPOSITIONFORM* LPCOMPOSITIONFORM;

HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC imc);
// Bytes copied (characters times sizeof(wchar_t)); with no buffer, the bytes needed.
LONG ImmGetCompositionStringW(HIMC imc, DWORD index, LPVOID buffer, DWORD bufferBytes);
// Tells the display where the composition window belongs (client coordinates).
BOOL ImmSetCompositionWindow(HIMC imc, LPCOMPOSITIONFORM form);
