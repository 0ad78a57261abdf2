// The configuration dialog's layout and the ids of its controls.
#pragma once

#include <win/dialog_template.h>

namespace agentconfig {

enum ControlId {
  IDC_TEST = 1000,
  IDC_APPLY = 1001,
  IDC_DB_ADDRESS = 1005,
  IDC_DB_NAME = 1006,
  IDC_ACCESS_FILE = 1007,
  IDC_DB_USER = 1008,
  IDC_DB_PASSWORD = 1009,
  IDC_SERVER_ADDRESS = 1010,
  IDC_CONNECT = 1011,
  IDC_PRODUCT = 1012,
  IDC_DB_TYPE = 1013,
  IDC_AUTH_MODE = 1014,
  IDC_STATUS = 1015,
  IDC_SERVER_LABEL = 1016,
  IDC_DB_NAME_LABEL = 1017,
  IDC_ACCESS_FILE_LABEL = 1018,
};

constexpr UINT IDD_CONFIG_DIALOG = 102;
constexpr UINT IDM_ABOUTBOX = 16;
constexpr const wchar_t* kCaption = L"计费代理配置程序";
constexpr const wchar_t* kAboutMenuText = L"关于 计费代理配置程序(&A)...";
constexpr const wchar_t* kInterfaceNotRunning = L"计费接口未启动，请先启动!";

// Lengths the fields accept as typed: the server address fits its 31-unit reply field, and the
// five texts of a test request together fit its 1024 bytes (471 characters).
constexpr int kServerAddressLimit = 31;
constexpr int kAddressLimit = 64;
constexpr int kUserLimit = 64;
constexpr int kPasswordLimit = 40;
constexpr int kDbNameLimit = 103;
constexpr int kAccessPathLimit = 200;

const DialogTemplate& ConfigDialogTemplate();
const DialogTemplate& AboutDialogTemplate();

}  // namespace agentconfig
