/*
 * Holds the layouts of the configuration dialog and the about box as tables built in code. Each
 * row gives a control's window class, text, id, position, size and style, and the constants above
 * the tables keep the styles of like controls equal. Controls that the dialog code reads or
 * changes carry an id from ControlId, while fixed captions and frames have -1. Both functions
 * return a reference to a static object, which is built on the first call and lives until the
 * program ends.
 */
#include "dialog_resources.h"

#include <win/controls.h>
#include <win/window.h>

namespace agentconfig {
namespace {

constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
// CBS_DROPDOWNLIST allows no typing, so the text of such a list is empty or one of its entries.
// The server address uses CBS_DROPDOWN instead and takes typed text too.
constexpr DWORD kList = WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST;
constexpr DWORD kEdit = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;

}  // namespace

const DialogTemplate& ConfigDialogTemplate() {
  // The database name and the Access file share one place, with labels both at 10, 80 and fields
  // at 49, 79 and 49, 78. The Access pair lacks WS_VISIBLE, so the database name shows first, and
  // ShowFieldsForType swaps the pairs later. The font face and size given here are also what
  // DrawnWidth measures with.
  static const DialogTemplate dialog{
      kCaption,
      L"MS Shell Dlg",
      9,
      167,
      202,
      DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
      WS_EX_APPWINDOW,
      {
          {WC_BUTTONW, L"配置", -1, 5, 0, 158, 167, kGroup},
          {WC_STATICW, L"计费类型", -1, 16, 15, 28, 8, kLabel},
          {WC_COMBOBOXW, L"", IDC_PRODUCT, 49, 13, 104, 30, kList},
          {WC_STATICW, L"数据库类型", -1, 10, 31, 35, 8, kLabel},
          {WC_COMBOBOXW, L"", IDC_DB_TYPE, 49, 29, 104, 30, kList},
          {WC_STATICW, L"验证模式", -1, 16, 46, 28, 8, kLabel},
          {WC_COMBOBOXW, L"", IDC_AUTH_MODE, 49, 45, 104, 30, kList},
          {WC_STATICW, L"数据库地址", -1, 10, 64, 35, 8, kLabel},
          {WC_EDITW, L"", IDC_DB_ADDRESS, 49, 61, 104, 14, kEdit},
          {WC_STATICW, L"数据库名称", IDC_DB_NAME_LABEL, 10, 80, 35, 8, kLabel},
          {WC_STATICW, L"Access文件", IDC_ACCESS_FILE_LABEL, 10, 80, 36, 8, SS_LEFT | WS_DISABLED},
          {WC_EDITW, L"", IDC_DB_NAME, 49, 79, 104, 14, kEdit},
          {WC_EDITW, L"", IDC_ACCESS_FILE, 49, 78, 104, 14, WS_TABSTOP | ES_AUTOHSCROLL},
          {WC_STATICW, L"用户名", -1, 23, 101, 22, 8, kLabel},
          {WC_EDITW, L"", IDC_DB_USER, 49, 97, 104, 14, kEdit},
          {WC_STATICW, L"密码", -1, 29, 119, 15, 8, kLabel},
          {WC_EDITW, L"", IDC_DB_PASSWORD, 49, 117, 104, 14, kEdit | ES_PASSWORD},
          {WC_STATICW, L"状态：", -1, 25, 136, 22, 8, kLabel},
          {WC_STATICW, L"数据库未连接", IDC_STATUS, 48, 136, 114, 8, kLabel},
          {WC_BUTTONW, L"测试", IDC_TEST, 50, 151, 32, 12, kButton},
          {WC_BUTTONW, L"应用", IDC_APPLY, 114, 150, 31, 13, kButton},
          {WC_BUTTONW, L"连接", -1, 5, 169, 159, 27, kGroup},
          {WC_STATICW, L"Qelvo服务器：", IDC_SERVER_LABEL, 7, 181, 125, 8, kLabel},
          {WC_COMBOBOXW, L"", IDC_SERVER_ADDRESS, 55, 180, 76, 30, WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN | CBS_SORT},
          {WC_BUTTONW, L"连接", IDC_CONNECT, 133, 180, 24, 13, kButton},
      }};
  return dialog;
}

const DialogTemplate& AboutDialogTemplate() {
  // Button id 1 is IDOK, the id that standard dialog handling takes as confirmation, and
  // BS_DEFPUSHBUTTON lets Enter press it.
  static const DialogTemplate dialog{L"关于 计费代理配置程序",
                                     L"MS Shell Dlg",
                                     9,
                                     170,
                                     62,
                                     DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                     0,
                                     {
                                         {WC_STATICW, L"计费代理配置程序，1.0 版", -1, 42, 14, 114, 8, kLabel},
                                         {WC_BUTTONW, L"确定", 1, 113, 41, 50, 14, kButton | BS_DEFPUSHBUTTON},
                                     }};
  return dialog;
}

}  // namespace agentconfig
