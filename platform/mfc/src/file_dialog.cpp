/*
 * Fills the structure for the system's open dialog in the constructor and shows it in DoModal.
 */
#include <mfc/dialog.h>
#include <mfc/file_dialog.h>

#include <algorithm>
#include <cwchar>

CFileDialog::CFileDialog(BOOL, LPCWSTR defaultExt, LPCWSTR fileName, DWORD flags, LPCWSTR filter, CWnd* parent)
    : m_filter(filter ? filter : L""), m_defaultExt(defaultExt ? defaultExt : L"") {
  // Bars become the nulls that separate the filter's strings: "Text|*.txt||" ends in the two nulls
  // that close the list.
  std::replace(m_filter.begin(), m_filter.end(), L'|', L'\0');
  if (fileName) std::wcsncpy(m_file, fileName, std::size(m_file) - 1);
  // The structure wants the extension without its dot, so ".txt" is stored as "txt".
  if (!m_defaultExt.empty() && m_defaultExt.front() == L'.') m_defaultExt.erase(0, 1);
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
  m_ofn.lpstrFilter = m_filter.c_str();
  m_ofn.lpstrFile = m_file;
  m_ofn.nMaxFile = static_cast<DWORD>(std::size(m_file));
  m_ofn.Flags = flags;
  m_ofn.lpstrDefExt = m_defaultExt.empty() ? nullptr : m_defaultExt.c_str();
}

INT_PTR CFileDialog::DoModal() { return GetOpenFileNameW(&m_ofn) ? IDOK : IDCANCEL; }
