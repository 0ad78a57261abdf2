// Dialog templates: a dialog's frame and controls laid out in dialog units, the units of the
// dialog's font (a horizontal unit is a quarter of the average character width, a vertical one an
// eighth of the character height).
#pragma once

#include <win/rect.h>
#include <win/types.h>

#include <string>
#include <vector>

struct DialogItemTemplate {
  const wchar_t* className;
  std::wstring text;
  int id;  // -1: a static or group box nobody addresses
  short x, y, cx, cy;
  DWORD style;
  DWORD exStyle = 0;
};

struct DialogTemplate {
  std::wstring caption;
  std::wstring fontFace;
  int pointSize = 9;
  short cx = 0, cy = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::vector<DialogItemTemplate> items;
};

constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFONT = 0x40;

// Pixels per 4 horizontal and 8 vertical dialog units for a font.
SIZE DialogBaseUnits(const std::wstring& fontFace, int pointSize);
// Dialog units to pixels with the base units of the template's font.
RECT DialogRectToPixels(const DialogTemplate& tmpl, RECT units);
// Creates the template's controls inside the dialog window, in template order.
BOOL CreateDialogItems(HWND dialog, const DialogTemplate& tmpl);
