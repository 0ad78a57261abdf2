/*
 * Asks the user for a file to open by handing RunModal two forms of the same request: a small
 * template of controls and a native dialog model. The path that comes back gets the default
 * extension when it has none and is checked against the caller's flags. A path that does not pass
 * is asked for again, until one does or the user cancels. The caller's buffer is written only on
 * success.
 */
#include "modal_window.h"

#include <win/common_dialogs.h>
#include <win/controls.h>

#include <win/unicode.h>

#include <cwchar>
#include <filesystem>

namespace {

// Reads pairs of null-terminated strings up to an empty one: "Text\0*.txt\0\0" gives one pair. A
// name without a pattern is dropped, and a null filter gives an empty list.
std::vector<std::pair<std::wstring, std::wstring>> Filters(LPCWSTR filter) {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  while (filter && *filter) {
    std::wstring name = filter;
    filter += name.size() + 1;
    if (!*filter) break;
    std::wstring pattern = filter;
    filter += pattern.size() + 1;
    pairs.emplace_back(std::move(name), std::move(pattern));
  }
  return pairs;
}

// Without either flag, a path that is not empty passes unchecked. The error_code overloads turn a
// failing query into "not acceptable" instead of an exception.
bool Acceptable(const std::wstring& path, DWORD flags) {
  if (path.empty()) return false;
  if (!(flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST))) return true;
  std::error_code ec;
  const std::filesystem::path p(WideToUtf8(path));
  if (flags & OFN_FILEMUSTEXIST) return std::filesystem::is_regular_file(p, ec);
  return std::filesystem::is_directory(p.parent_path(), ec);
}

}  // namespace

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  DialogTemplate tmpl;
  tmpl.caption = ofn->lpstrTitle ? ofn->lpstrTitle : L"打开";
  tmpl.cx = 240;
  tmpl.cy = 60;
  tmpl.items = {
      {WC_EDITW, ofn->lpstrFile, IDC_FILE_NAME, 10, 10, 220, 14, WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL},
      {WC_BUTTONW, L"打开", IDOK_BUTTON, 120, 36, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
      {WC_BUTTONW, L"取消", IDCANCEL_BUTTON, 180, 36, 50, 14, WS_VISIBLE | WS_TABSTOP},
  };
  win::NativeDialog native;
  native.kind = win::NativeDialog::Kind::OpenFile;
  native.caption = tmpl.caption;
  native.filters = Filters(ofn->lpstrFilter);
  for (;;) {
    const win::controls::ModalAnswer answer = win::controls::RunModal(ofn->hwndOwner, tmpl, native, IDC_FILE_NAME);
    if (answer.result != IDOK_BUTTON) return FALSE;
    std::wstring path = answer.text;
    // An extension the user typed is kept; "a" with the default "mdb" becomes "a.mdb".
    if (ofn->lpstrDefExt && *ofn->lpstrDefExt && std::filesystem::path(WideToUtf8(path)).extension().empty())
      path += std::wstring(L".") + ofn->lpstrDefExt;
    if (!Acceptable(path, ofn->Flags)) {
      tmpl.items[0].text = answer.text;  // asked again, as the system does for a file that is not there
      continue;
    }
    // The terminator needs room too: 259 characters just fit a buffer of 260.
    if (path.size() + 1 > ofn->nMaxFile) return FALSE;
    std::wmemcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    return TRUE;
  }
}
