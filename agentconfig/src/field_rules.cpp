// The rules that tie the product, database type and authentication mode to the other fields.
#include "config_dialog.h"
#include "dialog_resources.h"
#include "products.h"
#include "stored_password.h"

#include <win/controls.h>

namespace agentconfig {
namespace {

constexpr const wchar_t* kAccessFieldText = L"Access文件位置";

// For these products ApplyLockedAddressRule disables the address, user and password fields.
bool HasLockedAddress(int product) { return product == 4 || product == 5 || product == 10 || product == 12; }

}  // namespace

// The search starts at the top of the list (-1). A name that isn't there gives CB_ERR, which is
// also -1, and CB_SETCURSEL takes that as clearing the selection. Selecting this way sends no
// change notification, so the OnSelChange handlers don't call each other.
void CtolvaneconfigDlg::SelectDbType(const std::wstring& name) {
  const LRESULT index =
      SendItem(IDC_DB_TYPE, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
  SendItem(IDC_DB_TYPE, CB_SETCURSEL, static_cast<WPARAM>(index));
}

// Code 8 has no entry and clears the selection; unknown codes leave it as it is.
void CtolvaneconfigDlg::SelectProduct(int product) {
  if (!IsKnownProduct(product)) return;
  const std::wstring name = ProductListName(product);
  const LRESULT index = name.empty() ? CB_ERR
                                     : SendItem(IDC_PRODUCT, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(name.c_str()));
  SendItem(IDC_PRODUCT, CB_SETCURSEL, static_cast<WPARAM>(index));
}

// type 0: the product's default type.
void CtolvaneconfigDlg::FillDbTypes(int type, int product) {
  // The reset also clears the selection. It stays clear if the product has no types, if the type
  // lies outside the known range, or if the product doesn't offer it.
  SendItem(IDC_DB_TYPE, CB_RESETCONTENT);
  const std::vector<int> types = ProductDbTypes(product);
  if (!types.empty()) {
    for (int offered : types)
      SendItem(IDC_DB_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DbTypeName(offered).c_str()));
    if (type == 0)
      SelectDbType(DbTypeName(types.front()));
    else if (type >= kDbMsSql && type <= kDbOracle)
      SelectDbType(DbTypeName(type));
  }
  SelectProduct(product);
}

// Rebuilds the list and selects its first entry, so the earlier choice is lost; a caller that
// still needs the old mode must read it first. The list is enabled before the Access case so that
// leaving Access makes it usable again.
void CtolvaneconfigDlg::FillAuthModes(int type) {
  SendItem(IDC_AUTH_MODE, CB_RESETCONTENT);
  EnableItem(IDC_AUTH_MODE, true);
  for (int mode : DbTypeLinkModes(type))
    SendItem(IDC_AUTH_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LinkModeName(mode).c_str()));
  if (type == kDbAccess) {
    EnableItem(IDC_ACCESS_FILE, true);
    EnableItem(IDC_AUTH_MODE, false);
  }
  SendItem(IDC_AUTH_MODE, CB_SETCURSEL, 0);
}

// type 0: none given.
void CtolvaneconfigDlg::ApplyAuthMode(int mode, int type) {
  if (mode == kLinkMixed) {
    for (int id : {IDC_DB_ADDRESS, IDC_DB_USER, IDC_DB_PASSWORD}) EnableItem(id, true);
  } else if (mode == kLinkWindows) {
    for (int id : {IDC_DB_ADDRESS, IDC_DB_USER, IDC_DB_PASSWORD}) EnableItem(id, false);
    SetItemText(IDC_ACCESS_FILE, kAccessFieldText);
  }
  // Has to follow the mode's own rule: with Windows authentication the address was just disabled,
  // but a SQL server still needs one.
  if (type == kDbMsSql) EnableItem(IDC_DB_ADDRESS, true);
  // Takes the list to be in code order from 1: mode 1 selects row 0 and mode 2 selects row 1.
  SendItem(IDC_AUTH_MODE, CB_SETCURSEL, static_cast<WPARAM>(mode - 1));
}

// Swaps the Access file and database name controls, which lie on the same spot, so one pair must
// be hidden whenever the other is shown. With fromSettings false, a type other than Access also
// enables the login fields and the mode list, so callers apply their disabling rules afterwards.
// The saved address, user and name are written in either case; the OnSelChange handlers then
// overwrite them through ApplyProductDefaults.
void CtolvaneconfigDlg::ShowFieldsForType(bool fromSettings, int type) {
  if (type == kDbAccess) {
    SetItemText(IDC_ACCESS_FILE, fromSettings ? m_settings.accesspath : kAccessPlaceholder);
    EnableItem(IDC_ACCESS_FILE, true);
    ShowItem(IDC_ACCESS_FILE, true);
    EnableItem(IDC_DB_NAME, false);
    ShowItem(IDC_DB_NAME, false);
    ShowItem(IDC_ACCESS_FILE_LABEL, true);
    EnableItem(IDC_ACCESS_FILE_LABEL, true);
    EnableItem(IDC_DB_NAME_LABEL, false);
    ShowItem(IDC_DB_NAME_LABEL, false);
  } else {
    if (!fromSettings)
      for (int id : {IDC_DB_USER, IDC_DB_ADDRESS, IDC_DB_PASSWORD, IDC_AUTH_MODE}) EnableItem(id, true);
    EnableItem(IDC_ACCESS_FILE, false);
    ShowItem(IDC_ACCESS_FILE, false);
    EnableItem(IDC_DB_NAME, true);
    ShowItem(IDC_DB_NAME, true);
    ShowItem(IDC_ACCESS_FILE_LABEL, false);
    EnableItem(IDC_ACCESS_FILE_LABEL, false);
    ShowItem(IDC_DB_NAME_LABEL, true);
    EnableItem(IDC_DB_NAME_LABEL, true);
  }
  SetItemText(IDC_DB_ADDRESS, m_settings.ip);
  SetItemText(IDC_DB_USER, m_settings.user);
  SetItemText(IDC_DB_NAME, m_settings.name);
}

// Going back to the saved product and type brings the saved values back, with the password turned
// from its stored form into plain text. With product 3 and type 1 saved, choosing product 3 with
// another type shows that pair's defaults instead. The type is read from the list, so FillDbTypes
// has to run first.
void CtolvaneconfigDlg::ApplyProductDefaults(int product) {
  const int shownType = DbTypeCode(ItemText(IDC_DB_TYPE));
  ConnectionValues values;
  if (product == m_settings.Product() && shownType == m_settings.Type())
    values = {m_settings.ip, m_settings.user, ReadStoredPassword(m_settings.pwd), m_settings.name,
              m_settings.accesspath};
  else
    values = ProductDefaults(product, shownType);
  SetItemText(IDC_DB_ADDRESS, values.address);
  SetItemText(IDC_DB_NAME, values.dbName);
  SetItemText(IDC_DB_USER, values.user);
  SetItemText(IDC_DB_PASSWORD, values.password);
  SetItemText(IDC_ACCESS_FILE, values.accessPath);
}

// Runs last in its callers, because ShowFieldsForType may have enabled the same three fields. As
// in ApplyAuthMode, a SQL server keeps its address editable. Row 1, the second authentication
// mode, is selected whatever was chosen before.
void CtolvaneconfigDlg::ApplyLockedAddressRule(int product, int type) {
  if (!HasLockedAddress(product)) return;
  for (int id : {IDC_DB_ADDRESS, IDC_DB_USER, IDC_DB_PASSWORD}) EnableItem(id, false);
  SetItemText(IDC_ACCESS_FILE, kAccessFieldText);
  if (type == kDbMsSql) EnableItem(IDC_DB_ADDRESS, true);
  SendItem(IDC_AUTH_MODE, CB_SETCURSEL, 1);
}

// Each step needs the one before it: the product decides the types, the selected type decides the
// modes, and the selected mode decides which fields are enabled. The type is read back from the
// list because FillDbTypes has just chosen the product's default.
void CtolvaneconfigDlg::OnSelChangeProduct() {
  const int product = ProductNameToCode(ItemText(IDC_PRODUCT));
  FillDbTypes(0, product);
  const int type = DbTypeCode(ItemText(IDC_DB_TYPE));
  FillAuthModes(type);
  ApplyAuthMode(LinkModeCode(ItemText(IDC_AUTH_MODE)), 0);
  ShowFieldsForType(false, type);
  ApplyProductDefaults(product);
  ApplyLockedAddressRule(product, type);
}

void CtolvaneconfigDlg::OnSelChangeDbType() {
  // Read before FillDbTypes empties the list; the same type is passed to it below and selected
  // again.
  const int type = DbTypeCode(ItemText(IDC_DB_TYPE));
  ApplyAuthMode(LinkModeCode(ItemText(IDC_AUTH_MODE)), 0);
  FillAuthModes(type);
  ShowFieldsForType(false, type);
  const int product = ProductNameToCode(ItemText(IDC_PRODUCT));
  FillDbTypes(type, product);
  ApplyProductDefaults(product);
  ApplyLockedAddressRule(product, type);
}

void CtolvaneconfigDlg::OnSelChangeAuthMode() {
  const int type = DbTypeCode(ItemText(IDC_DB_TYPE));
  const int mode = LinkModeCode(ItemText(IDC_AUTH_MODE));
  ShowFieldsForType(false, type);
  const int product = ProductNameToCode(ItemText(IDC_PRODUCT));
  FillDbTypes(type, product);
  ApplyProductDefaults(product);
  // Comes last so that the chosen mode has the final word over fields that ShowFieldsForType
  // enabled. The type is passed here, unlike in the other two handlers, so that the address stays
  // editable for a SQL server.
  ApplyAuthMode(mode, type);
}

}  // namespace agentconfig
