// CFileDialog: the open-file chooser with a filter in the framework's form
// ("name|pattern|name|pattern||").
#pragma once

#include <mfc/wnd.h>
#include <win/common_dialogs.h>

#include <string>

class CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, LPCWSTR defaultExt = nullptr, LPCWSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY, LPCWSTR filter = nullptr, CWnd* parent = nullptr);
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK with a chosen path, else IDCANCEL.
  INT_PTR DoModal();
  std::wstring GetPathName() const { return m_file; }

  OPENFILENAMEW m_ofn{};

 private:
  std::wstring m_filter;
  std::wstring m_defaultExt;
  wchar_t m_file[260] = {};
};
