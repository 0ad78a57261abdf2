// Message boxes and the open-file chooser. Both are modal: they run a message loop of their own
// on the calling thread until the user answers. On a display with native dialogs the desktop's
// dialog is shown; otherwise a dialog window ("#32770", titled with the caption) that tools and
// tests can find and answer: a message box's text is its item 0xFFFF and its buttons have the ids
// they answer (IDOK, IDCANCEL, IDYES, IDNO); the chooser's file name is its edit 1152 and its
// buttons IDOK and IDCANCEL.
#pragma once

#include <win/user.h>

#include <string>
#include <vector>

constexpr int IDOK_BUTTON = 1;
constexpr int IDCANCEL_BUTTON = 2;
constexpr int IDYES_BUTTON = 6;
constexpr int IDNO_BUTTON = 7;
constexpr int IDC_MESSAGE_TEXT = 0xFFFF;
constexpr int IDC_FILE_NAME = 1152;

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;

// The buttons of the MB_ type (MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL) with the icon of
// its MB_ICON flag; returns the id of the button pressed (Esc: IDCANCEL, or IDOK in a box with
// that button alone).
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct OPENFILENAMEW {
  DWORD lStructSize;
  HWND hwndOwner;
  LPCWSTR lpstrFilter;  // pairs of name and pattern, each zero-terminated, ended by an empty name
  LPWSTR lpstrFile;     // in: initial name; out: the chosen path
  DWORD nMaxFile;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  LPCWSTR lpstrDefExt;
};

// TRUE with the chosen path; FALSE when cancelled (or the path does not fit nMaxFile).
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);

// The window's menu of system commands; items appended here reach the window as WM_SYSCOMMAND.
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_SEPARATOR = 0x0800;
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
namespace win {
// The texts and ids of a menu's items (separators have id 0 and no text).
struct MenuItem {
  UINT_PTR id;
  std::wstring text;
};
std::vector<MenuItem> GetMenuItems(HMENU menu);
}  // namespace win
