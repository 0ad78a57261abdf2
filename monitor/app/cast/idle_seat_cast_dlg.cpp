/*
 * Shows the seats of a shared table as rows that can be marked, and sends the marked names out
 * through m_request. The constructor fills the list from what the table already holds. A refresh
 * goes as a posted message to the main window, and a registered message coming back makes
 * OnHostsReady copy the table again. The owner has to bind m_request, since casting and stopping
 * do nothing without it.
 */
#include "cast/idle_seat_cast_dlg.h"

#include "shell/console_messages.h"
#include "replies/evasion_rows.h"

#include <monitor/host_info_table.h>
#include <ui/canvas.h>
#include <ui/flat_button.h>
#include <ui/skin.h>

namespace {

// 350 - 42 + 42 / 3 = 322, a third of the way down the bottom bar.
constexpr int kButtonsTop = CNullHostDlg::kHeight - CNullHostDlg::kBottomBar + CNullHostDlg::kBottomBar / 3;

}  // namespace

CNullHostDlg::CNullHostDlg(HostInfoTable& seats, HWND mainWindow)
    : CastDialog(L"空机播报", kWidth, kHeight), m_seats(seats), m_mainWindow(mainWindow) {
  m_cloud = LoadSkinImage(L"cloud.png");
  SetTitleLeft(m_cloud ? static_cast<int>(m_cloud->GetWidth()) + 5 : 5);
  m_closeButton->SetAnchors(-1, 2, 4, -1, 16, 16);
  const int listHeight = kHeight - kBottomBar - kTitleBarHeight;
  m_list = Add<UIListEx_nullhost>(1205, 1, kTitleBarHeight, kWidth, listHeight);
  m_list->SetAnchors(1, kTitleBarHeight, -1, -1, kWidth, listHeight);
  m_list->m_headerHeight = 34;
  m_list->m_rowHeight = 36;
  m_list->ListAddColumn(L"状态", 80);
  m_list->ListAddColumn(L"客户机名", kWidth / 3 + 40);
  m_list->ListAddColumn(L"客户机IP", kWidth / 3 - 20);
  const std::pair<const wchar_t*, void (CNullHostDlg::*)()> buttons[] = {
      {L"刷新", &CNullHostDlg::OnRefresh}, {L"播报", &CNullHostDlg::OnCast}, {L"停止", &CNullHostDlg::OnStop}};
  // Three buttons 72 wide at a step of 90 start at 148, 238 and 328; the last ends at 400, 20
  // short of the right edge.
  int x = kWidth - 272;
  for (const auto& [text, action] : buttons) {
    auto button = Add<UIFlatButtonForCharge>(1203, text, x, kButtonsTop, 72, 20);
    button->SetAnchors(x, kButtonsTop, -1, -1, 72, 20);
    button->SetNormalTextColor(0xff3888e7);
    button->SetHandCursor(true);
    button->SetClickDelegate(UIDelegate<>(this, action));
    x += 90;
  }
  m_selectAll = Add<UICheck2>(1202, LoadSkinImageStrip(16, 16, {L"logon/uncheck.png", L"logon/check.png"}), L"全选", 10,
                              kButtonsTop, 72, 24);
  m_selectAll->SetAnchors(10, kButtonsTop, -1, -1, 72, 24);
  m_selectAll->SetTextColor(0xff3a3637);
  m_selectAll->SetFontSize(12);
  m_selectAll->SetClickDelegate(UIDelegate<>(this, &CNullHostDlg::OnSelectAll));
  OnHostsReady();
}

void CNullHostDlg::OnHostsReady() {
  const auto seats = m_seats.Copy();
  if (seats.empty() || !m_list) return;  // a fetch that found none leaves the rows on screen
  m_list->RemoveAll();
  for (const auto& [ipv4, seat] : seats)
    if (seat) m_list->AddRow(ipv4, 0, false, false, {L"", seat->name, DottedAddress(ipv4)});
  m_list->UpdateScrollRange();
  // The rows were rebuilt unmarked, so the select-all state is applied again. Marks set on single
  // rows do not survive a reload.
  m_list->SetAllMarked(m_allSelected);
}

void CNullHostDlg::OnSelectAll() {
  // m_allSelected is the state that counts; the check box is only brought into line when it
  // differs.
  m_allSelected = !m_allSelected;
  if (m_selectAll->IsChecked() != m_allSelected) m_selectAll->SetChecked(m_allSelected);
  m_list->SetAllMarked(m_allSelected);
}

void CNullHostDlg::OnCast() {
  if (m_request.IsBound()) m_request.InvokeIdText(REQ_NULLHOST_CAST, m_list->GetMarkedNames());
}

void CNullHostDlg::OnStop() {
  if (m_request.IsBound()) m_request.InvokeIdText(REQ_NULLHOST_CAST, L"");
}

void CNullHostDlg::OnRefresh() {
  ::PostMessageW(m_mainWindow, RegisterWindowMessageW(L"_pkg_refresh_data"), 0, reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CNullHostDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A registered message gets its number at run time, so it is compared here and cannot be a case
  // label.
  if (message == RegisterWindowMessageW(L"_nulldlg_refresh_data")) {
    OnHostsReady();
    return 0;
  }
  return CastDialog::WindowProc(message, wParam, lParam);
}

void CNullHostDlg::OnPaint(UICanvas& canvas) {
  CastDialog::OnPaint(canvas);
  canvas.DrawLine(1, 0xffa5cdec, 0, kHeight - kBottomBar, kWidth, kHeight - kBottomBar);
  if (m_cloud) canvas.DrawImageAt(2, 4, m_cloud);
}

// The image is a raw pointer owned by this dialog. OnPaint and OnHostsReady test for null, so the
// pointers are cleared before the base class tears the window down.
void CNullHostDlg::Destroy() {
  m_list = nullptr;
  m_selectAll = nullptr;
  delete m_cloud;
  m_cloud = nullptr;
  CastDialog::Destroy();
}
