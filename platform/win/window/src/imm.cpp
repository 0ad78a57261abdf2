// Input-method contexts: one per top-level window, holding the last committed composition.
#include "display_backend.h"
#include "window_state.h"

#include <win/imm.h>

#include <algorithm>
#include <cstring>

using namespace win::detail;

// The context is the window handle itself under another type, so nothing is allocated, releasing
// has nothing to do, and the other functions cast it back to find the window.
HIMC ImmGetContext(HWND hwnd) {
  const HWND root = RootOf(hwnd);
  return root ? reinterpret_cast<HIMC>(hwnd) : nullptr;
}

BOOL ImmReleaseContext(HWND, HIMC) { return TRUE; }

LONG ImmGetCompositionStringW(HIMC imc, DWORD index, LPVOID buffer, DWORD bufferBytes) {
  auto w = LookupWindow(reinterpret_cast<HWND>(imc));
  if (!w) return 0;
  if (index != GCS_RESULTSTR) return 0;
  std::wstring text;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    text = w->imeResult;
  }
  const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  // Without a buffer the answer is the size needed, in bytes.
  if (!buffer) return static_cast<LONG>(bytes);
  // Rounds the buffer down to whole characters: with 4-byte characters, 10 bytes take 8. No
  // terminator is added.
  const DWORD copied =
      std::min(bytes, bufferBytes / static_cast<DWORD>(sizeof(wchar_t)) * static_cast<DWORD>(sizeof(wchar_t)));
  std::memcpy(buffer, text.data(), copied);
  return static_cast<LONG>(copied);
}

BOOL ImmSetCompositionWindow(HIMC imc, LPCOMPOSITIONFORM form) {
  const HWND hwnd = reinterpret_cast<HWND>(imc);
  if (!form || !IsWindow(hwnd)) return FALSE;
  POINT pt = form->ptCurrentPos;
  // The display is given the top-level window and a point on the screen.
  ClientToScreen(hwnd, &pt);
  TheDisplay().ImeCursor(RootOf(hwnd), pt);
  return TRUE;
}
