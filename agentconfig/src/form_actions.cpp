// Apply, Test and Connect, the Access file picker and the balloon tips.
#include "config_dialog.h"
#include "dialog_resources.h"
#include "host_facts.h"
#include "products.h"
#include "stored_password.h"

#include <mfc/file_dialog.h>
#include <win/common_dialogs.h>
#include <win/controls.h>
#include <win/dialog_template.h>
#include <win/format.h>
#include <win/sync.h>

namespace agentconfig {
namespace {

constexpr const wchar_t* kTooLong = L"输入的内容过长!";
constexpr const wchar_t* kAddressBalloonText = L"127.0.0.1验证失败时，试试 . 和 LocalHost";

struct AccessProduct {
  const wchar_t* product;
  const wchar_t* file;
  const wchar_t* password;  // set with the file; null: left as it is
};

// The product texts must equal the entries of the product list, since PickAccessFile compares them
// whole. OnTest has its own list of the same file names, so a new file belongs in both places.
constexpr AccessProduct kAccessProducts[] = {
    {L"爱克吧", L"NetHouseSer.mdb", nullptr},
    {L"恒信一卡通", L"bardb.mdb", L"RWnq5084m"},
    {L"万象2004Access", L"2004rec.mdb", L"pxtlwbk6023ruvn"},
};

// The width of the text as the field draws it, from the dialog font's character cell: wide
// (CJK) characters take two cells.
int DrawnWidth(const std::wstring& text) {
  // One cell is base.cx wide. Three Latin characters and two CJK ones make 3 + 2 * 2 = 7 cells.
  const SIZE base = DialogBaseUnits(ConfigDialogTemplate().fontFace, ConfigDialogTemplate().pointSize);
  int width = 0;
  for (wchar_t c : text) width += c < 0x1100 ? base.cx : 2 * base.cx;
  return width;
}

}  // namespace

// Stops at the first empty field in the order address, user, password, database name, and puts the
// focus there, so the user sees one message at a time.
bool CtolvaneconfigDlg::CheckMixedFields(const std::wstring& address, const std::wstring& user,
                                         const std::wstring& password, const std::wstring& dbName) {
  struct Check {
    const std::wstring& value;
    const wchar_t* message;
    int field;
  };
  for (const Check& c :
       {Check{address, L"请输入数据库地址!", IDC_DB_ADDRESS}, Check{user, L"请输入用户名!", IDC_DB_USER},
        Check{password, L"请输入密码!", IDC_DB_PASSWORD}, Check{dbName, L"请输入数据库名!", IDC_DB_NAME}}) {
    if (!c.value.empty()) continue;
    Warn(c.message);
    ::SetFocus(::GetDlgItem(m_hWnd, c.field));
    return false;
  }
  return true;
}

// Every check comes before the first change, so an early return leaves the settings, the store and
// the button as they were.
void CtolvaneconfigDlg::OnApply() {
  if (!BillingInterfaceRunning()) {
    Warn(kInterfaceNotRunning);
    return;
  }
  const int product = ProductNameToCode(ItemText(IDC_PRODUCT));
  const int type = DbTypeCode(ItemText(IDC_DB_TYPE));
  const int mode = LinkModeCode(ItemText(IDC_AUTH_MODE));
  const std::wstring address = ItemText(IDC_DB_ADDRESS), dbName = ItemText(IDC_DB_NAME);
  std::wstring user = ItemText(IDC_DB_USER), password = ItemText(IDC_DB_PASSWORD);
  // Outside mixed mode the login fields aren't checked and are partly dropped: product 10 keeps
  // user and password, product 12 keeps only the password, and the others keep only the user.
  if (mode != kLinkMixed) {
    if (product == 12) user.clear();
    if (product != 10 && product != 12) password.clear();
  } else if (!CheckMixedFields(address, user, password, dbName)) {
    return;
  }
  std::wstring storedPassword;
  if (!MakeStoredPassword(password, &storedPassword)) {
    Warn(kTooLong);
    return;
  }
  EnableItem(IDC_APPLY, false);
  m_applyLabel = dbName;
  SetItemText(IDC_STATUS, WaitText(CMD_APPLY_SETTINGS));
  m_settings.factory = std::to_wstring(product);
  m_settings.type = std::to_wstring(type);
  m_settings.linkmode = std::to_wstring(mode);
  m_settings.ip = address;
  m_settings.user = user;
  m_settings.name = dbName;
  m_settings.pwd = storedPassword;
  m_settings.accesspath = m_accessPath = ItemText(IDC_ACCESS_FILE);
  // The form has no port field, so this product's port is set here; for other products the loaded
  // value stays.
  if (product == 11) m_settings.port = L"3308";
  // The request below is made from the command alone and carries none of the form's values, so the
  // settings have to be updated and written before it is queued.
  m_settings.Save();
  PushRequest(MakeRequest(CMD_APPLY_SETTINGS));
}

// Tests the values as typed and leaves m_settings and the store alone, so a failed test costs
// nothing that was saved.
void CtolvaneconfigDlg::OnTest() {
  if (!BillingInterfaceRunning()) {
    Warn(kInterfaceNotRunning);
    return;
  }
  TestFields fields;
  fields.product = ProductNameToCode(ItemText(IDC_PRODUCT));
  fields.type = DbTypeCode(ItemText(IDC_DB_TYPE));
  fields.linkMode = LinkModeCode(ItemText(IDC_AUTH_MODE));
  fields.address = ItemText(IDC_DB_ADDRESS);
  fields.user = ItemText(IDC_DB_USER);
  fields.password = ItemText(IDC_DB_PASSWORD);
  fields.dbName = ItemText(IDC_DB_NAME);
  fields.accessPath = ItemText(IDC_ACCESS_FILE);
  if (fields.linkMode == kLinkMixed && !CheckMixedFields(fields.address, fields.user, fields.password, fields.dbName))
    return;
  auto request = MakeTestRequest(fields);
  // An empty result means that the texts don't fit the request; nothing has been disabled or
  // queued by then.
  if (!request) {
    Warn(kTooLong);
    return;
  }
  // Disabled before the request is queued, so a second click can't queue another.
  EnableItem(IDC_TEST, false);
  m_testLabel = fields.dbName;
  // A known Access file in the path replaces the database name as the label: a path ending in
  // "\bardb.mdb" gives "bardb.mdb". The comparison is case-sensitive.
  for (const wchar_t* file : {L"bardb.mdb", L"NetHouseSer.mdb", L"2004rec.mdb"})
    if (fields.accessPath.find(file) != std::wstring::npos) m_testLabel = file;
  SetItemText(IDC_STATUS, WaitText(CMD_TEST_CONNECTION));
  PushRequest(std::move(request));
}

void CtolvaneconfigDlg::OnConnect() {
  const std::wstring server = ItemText(IDC_SERVER_ADDRESS);
  EnableItem(IDC_CONNECT, false);
  // The button's caption is the state: "断开" (disconnect) asks for a disconnect, and any other text
  // asks for a connection to the address read above. Code that sets the caption must use exactly
  // this text.
  if (ItemText(IDC_CONNECT) == L"断开")
    PushRequest(MakeRequest(CMD_DISCONNECT_SERVER));
  else
    PushRequest(MakeConnectRequest(server));
}

// A click on the Access file field arrives here only while that field is disabled, since Windows
// then gives the mouse message to the parent. The rectangle test tells it from clicks elsewhere in
// the dialog.
void CtolvaneconfigDlg::OnLButtonDown(UINT flags, CPoint point) {
  const RECT field = ItemRect(IDC_ACCESS_FILE);
  if (::PtInRect(&field, point) && ItemText(IDC_DB_TYPE) == L"Access") PickAccessFile();
  Default();
}

// Cancelling the picker changes nothing.
void CtolvaneconfigDlg::PickAccessFile() {
  const std::wstring product = ItemText(IDC_PRODUCT);
  const AccessProduct* offer = nullptr;
  for (const AccessProduct& p : kAccessProducts)
    if (product == p.product) offer = &p;
  // A product without an Access file gets no picker.
  if (!offer) return;
  // MFC filters are pairs of description and pattern closed by "||". "bardb.mdb|bardb.mdb||" shows
  // only files with that name.
  const std::wstring filter = std::wstring(offer->file) + L"|" + offer->file + L"||";
  CFileDialog picker(TRUE, L".mdb", offer->file, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST,
                     filter.c_str(), this);
  if (picker.DoModal() == IDOK) {
    const std::wstring path = picker.GetPathName();
    // A path of exactly 200 characters passes. A longer one leaves the previous path and password
    // in place, as both are set only in the other branch.
    if (path.size() > static_cast<size_t>(kAccessPathLimit)) {
      Warn(kTooLong);
    } else {
      m_accessPath = path;
      if (offer->password) SetItemText(IDC_DB_PASSWORD, offer->password);
      SetItemText(IDC_ACCESS_FILE, m_accessPath);
    }
  }
  ::SetFocus(::GetDlgItem(m_hWnd, IDC_ACCESS_FILE));
}

void CtolvaneconfigDlg::OnMouseMove(UINT flags, CPoint point) {
  const std::wstring type = ItemText(IDC_DB_TYPE);
  if (type == L"Microsoft SQL")
    UpdateAddressBalloon(point);
  else if (type == L"Access")
    UpdateAccessBalloon(point);
  Default();
}

void CtolvaneconfigDlg::UpdateAddressBalloon(CPoint point) {
  RECT around = ItemRect(IDC_DB_ADDRESS);
  ::InflateRect(&around, 10, 10);
  const bool wanted = ::PtInRect(&around, point) && ItemText(IDC_DB_ADDRESS) == L"127.0.0.1";
  if (wanted == m_addressBalloonShown) return;
  m_addressBalloonShown = wanted;
  if (wanted) {
    EDITBALLOONTIP tip{sizeof(EDITBALLOONTIP), L"提示", kAddressBalloonText, TTI_INFO};
    SendItem(IDC_DB_ADDRESS, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
  } else {
    SendItem(IDC_DB_ADDRESS, EM_HIDEBALLOONTIP);
  }
}

// The field takes the disabled style so that clicks on it reach the dialog (the picker).
void CtolvaneconfigDlg::UpdateAccessBalloon(CPoint point) {
  EnableItem(IDC_ACCESS_FILE, false);
  const RECT field = ItemRect(IDC_ACCESS_FILE);
  if (!::PtInRect(&field, point)) {
    if (m_accessBalloonShown) SendItem(IDC_ACCESS_FILE, EM_HIDEBALLOONTIP);
    m_accessBalloonShown = false;
    ::SetCursor(m_arrowCursor);
    return;
  }
  ::SetCursor(m_handCursor);
  const std::wstring path = ItemText(IDC_ACCESS_FILE);
  // The path is shown only if it is too wide for the field. With a field 150 pixels wide and
  // 6-pixel cells the threshold is 166: 27 cells (162) show nothing, 28 cells (168) show the
  // balloon. Once shown, it isn't sent again until the pointer has left the field.
  if (m_accessBalloonShown || DrawnWidth(path) < field.right - field.left + 16) return;
  m_accessBalloonShown = true;
  EDITBALLOONTIP tip{sizeof(EDITBALLOONTIP), L"", path.c_str(), TTI_NONE};
  SendItem(IDC_ACCESS_FILE, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
}

}  // namespace agentconfig
