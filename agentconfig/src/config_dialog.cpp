/*
 * Runs the configuration dialog from its first display to its teardown. OnInitDialog makes the
 * work event, loads the settings, builds the channel and fields, and then starts the discovery
 * listener and the worker. Both threads leave their findings in locked queues and post a message,
 * so the controls are updated on the window's thread. Closing, Enter and a stop signal all lead
 * through OnCancel to Teardown, which ends both threads before the event they depend on is closed.
 */
#include "config_dialog.h"

#include "about_dialog.h"
#include "dialog_resources.h"
#include "host_facts.h"
#include "products.h"
#include "stored_password.h"

#include <merix/log.h>
#include <merix/paths.h>
#include <win/common_dialogs.h>
#include <win/controls.h>
#include <win/message_loop.h>
#include <win/sync.h>

#include <cerrno>
#include <cstring>

namespace agentconfig {

// The ON_MESSAGE entries receive messages posted by the worker and the listener, so their handlers
// run on the window's thread and may touch its controls.
BEGIN_MESSAGE_MAP(CtolvaneconfigDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_CLOSE()
ON_CBN_SELCHANGE(IDC_PRODUCT, &CtolvaneconfigDlg::OnSelChangeProduct)
ON_CBN_SELCHANGE(IDC_DB_TYPE, &CtolvaneconfigDlg::OnSelChangeDbType)
ON_CBN_SELCHANGE(IDC_AUTH_MODE, &CtolvaneconfigDlg::OnSelChangeAuthMode)
ON_BN_CLICKED(IDC_APPLY, &CtolvaneconfigDlg::OnApply)
ON_BN_CLICKED(IDC_TEST, &CtolvaneconfigDlg::OnTest)
ON_BN_CLICKED(IDC_CONNECT, &CtolvaneconfigDlg::OnConnect)
ON_MESSAGE(WM_AGENT_OUTCOME, &CtolvaneconfigDlg::OnAgentOutcome)
ON_MESSAGE(WM_SERVER_DISCOVERED, &CtolvaneconfigDlg::OnServerDiscovered)
ON_MESSAGE(WM_AGENT_WAITING, &CtolvaneconfigDlg::OnAgentWaiting)
ON_WM_TIMER()
END_MESSAGE_MAP()

CtolvaneconfigDlg::CtolvaneconfigDlg(CWnd* parent) : CDialog(IDD_CONFIG_DIALOG, parent) {
  InitModalIndirect(&ConfigDialogTemplate(), parent);
}

// The worker and the listener end before anything they use goes.
CtolvaneconfigDlg::~CtolvaneconfigDlg() { Teardown(); }

// The buffer has one place more than the text for the terminator, and the final resize cuts it to
// what was copied: "sa" has length 2, uses 3 places and returns 2. An empty control gives an empty
// string.
std::wstring CtolvaneconfigDlg::ItemText(int id) {
  const HWND item = ::GetDlgItem(m_hWnd, id);
  std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(item)) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(item, text.data(), static_cast<int>(text.size()))));
  return text;
}

void CtolvaneconfigDlg::SetItemText(int id, const std::wstring& text) { ::SetDlgItemTextW(m_hWnd, id, text.c_str()); }
void CtolvaneconfigDlg::EnableItem(int id, bool enable) { ::EnableWindow(::GetDlgItem(m_hWnd, id), enable); }
void CtolvaneconfigDlg::ShowItem(int id, bool show) {
  ::ShowWindow(::GetDlgItem(m_hWnd, id), show ? SW_SHOW : SW_HIDE);
}

LRESULT CtolvaneconfigDlg::SendItem(int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return ::SendDlgItemMessageW(m_hWnd, id, msg, wParam, lParam);
}

// GetWindowRect answers in screen coordinates, so both corners are converted: with the client
// area's origin at (100,200), a control at (110,220)-(190,240) becomes (10,20)-(90,40).
RECT CtolvaneconfigDlg::ItemRect(int id) {
  RECT rc;
  ::GetWindowRect(::GetDlgItem(m_hWnd, id), &rc);
  POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
  ::ScreenToClient(m_hWnd, &corners[0]);
  ::ScreenToClient(m_hWnd, &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void CtolvaneconfigDlg::Tell(const std::wstring& text, UINT icon) {
  // Logged before the box opens, because MessageBox returns only once the user has closed it.
  AfxLogWrite(AfxGetProgramLog(), L"CtolvaneconfigDlg::MessageBox->%s", text.c_str());
  MessageBox(text.c_str(), kCaption, icon);
}

void CtolvaneconfigDlg::Warn(const std::wstring& text) { Tell(text, MB_ICONWARNING); }

BOOL CtolvaneconfigDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE)) {
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, kAboutMenuText);
  }
  const HICON icon = ::LoadIconW(nullptr, IDI_APPLICATION);
  SetIcon(icon, TRUE);
  SetIcon(icon, FALSE);
  // The work event comes first: the start-up query is the first request queued.
  m_workEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The lists must hold their entries before InitSurface chooses among them.
  FillResourceLists();
  // The template's own status text is the rest status until a state is known.
  m_restStatus = ItemText(IDC_STATUS);
  m_settings.Load();
  InitSurface();
  m_arrowCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  m_handCursor = ::LoadCursorW(nullptr, IDC_HAND);
  // The window handle exists only from here on, so this is where stop signals can first be
  // directed to it.
  if (m_stopSignals) m_stopSignals->PostTo(m_hWnd);
  // Without the event the worker would have nothing to wait on, so neither thread is started.
  if (m_workEvent) {
    m_discovery.Start(
        DiscoveryPort(),
        [hwnd = m_hWnd, this](const std::wstring& address, bool listed) {
          {
            // Runs on the listener's side, so it touches no control: it queues the address under
            // the lock and leaves the list to OnServerDiscovered.
            GuardedLock hold(m_discoveredLock);
            m_discovered.push_back(Discovered{address, listed});
          }
          ::PostMessageW(hwnd, WM_SERVER_DISCOVERED, 0, 0);
        },
        m_discoveredServers);
    // The worker starts after InitSurface because ProcessRequest uses the channel made there
    // without testing it for null.
    Start();
  }
  return TRUE;
}

// The lists and texts the dialog's resource gives its controls.
void CtolvaneconfigDlg::FillResourceLists() {
  for (const std::wstring& name : ProductListNames())
    SendItem(IDC_PRODUCT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  for (int type : {kDbMsSql, kDbMySql})
    SendItem(IDC_DB_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DbTypeName(type).c_str()));
  for (int mode : {kLinkMixed, kLinkWindows})
    SendItem(IDC_AUTH_MODE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LinkModeName(mode).c_str()));
  // These limits bind what the user types or pastes; text set by the program is not cut by them.
  SendItem(IDC_SERVER_ADDRESS, CB_LIMITTEXT, kServerAddressLimit);
  SendItem(IDC_DB_ADDRESS, EM_LIMITTEXT, kAddressLimit);
  SendItem(IDC_DB_USER, EM_LIMITTEXT, kUserLimit);
  SendItem(IDC_DB_PASSWORD, EM_LIMITTEXT, kPasswordLimit);
  SendItem(IDC_DB_NAME, EM_LIMITTEXT, kDbNameLimit);
  SendItem(IDC_ACCESS_FILE, EM_LIMITTEXT, kAccessPathLimit);
}

// Turns the loaded settings into a channel and filled fields. With no local address the channel is
// still made, and each exchange then answers with the reason instead of sending. If the socket
// could not be opened, the method returns before filling the fields or queuing the state query.
void CtolvaneconfigDlg::InitSurface() {
  m_localAddress = LocalAgentAddress(HostAddresses());
  if (!m_localAddress)
    AfxLogWrite(
        AfxGetProgramLog(),
        L"CtolvaneconfigDlg::InitSurface->no IPv4 address off loopback, no request is sent: set config/localip");
  m_channel = std::make_unique<AgentChannel>(m_localAddress, AgentPort(), AgentReplyWaitMs());
  if (!m_channel->IsOpen()) {
    AfxLogWrite(AfxGetProgramLog(), L"CtolvaneconfigDlg::InitSurface->socket() fail,errcode=%d.", errno);
    return;
  }
  AfxCreateFolder(AfxGetModulePath(L"config").c_str());
  const int product = m_settings.Product(), type = m_settings.Type(), mode = m_settings.LinkMode();
  FillAuthModes(type);
  ApplyAuthMode(mode, type);
  ShowFieldsForType(true, type);
  FillDbTypes(type, product);
  SetItemText(IDC_DB_ADDRESS, m_settings.ip);
  SetItemText(IDC_DB_NAME, m_settings.name);
  SetItemText(IDC_DB_USER, m_settings.user);
  SetItemText(IDC_DB_PASSWORD, ReadStoredPassword(m_settings.pwd));
  SetItemText(IDC_ACCESS_FILE, m_settings.accesspath);
  AddServerAddress(m_settings.serverip);
  // The stored address was added just above, so it is the entry selected.
  SendItem(IDC_SERVER_ADDRESS, CB_SETCURSEL, 0);
  // Waits in the queue until OnInitDialog starts the worker; a connected answer then leads to the
  // server query.
  PushRequest(MakeRequest(CMD_DB_STATE));
}

std::vector<DWORD> CtolvaneconfigDlg::HostAddresses() { return InterfaceAddresses(); }

void CtolvaneconfigDlg::OnSysCommand(UINT id, LPARAM lParam) {
  // The system uses the low four bits of a system command's id itself, so sixteen values stand for
  // the one menu entry.
  if (id >= IDM_ABOUTBOX && id < IDM_ABOUTBOX + 16) {
    CAboutDlg about(this);
    about.DoModal();
    return;
  }
  Default();
}

void CtolvaneconfigDlg::OnClose() { OnCancel(); }

// Enter would otherwise end the dialog through the base class without Teardown.
void CtolvaneconfigDlg::OnOK() { OnCancel(); }

void CtolvaneconfigDlg::OnCancel() {
  // Teardown runs while the window still exists, since the worker may be posting to it until it
  // stops.
  Teardown();
  CDialog::OnCancel();
}

LRESULT CtolvaneconfigDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != win::StopSignalMessage()) return CDialog::WindowProc(message, wParam, lParam);
  // wParam holds the signal number; 15, for example, is logged as SIGTERM.
  AfxLogWrite(AfxGetProgramLog(), L"CtolvaneconfigDlg->SIG%S: the tool ends as through its close button.",
              sigabbrev_np(static_cast<int>(wParam)));
  // As the close button, though a box of the dialog's may be open (a message, the About box, the
  // file picker): the quit ends that box's loop, then the dialog's.
  OnCancel();
  ::PostQuitMessage(0);
  return 0;
}

// Never waits on the network: the link's wait is cut short, and the listener stops at once.
void CtolvaneconfigDlg::Teardown() {
  // OnCancel and the destructor both come here, and a stop signal can add another call; the first
  // does the work.
  if (m_tornDown) return;
  m_tornDown = true;
  m_dbConnected = false;
  m_serverConnected = false;
  // The flag is raised before the wake-ups below: a worker roused from its exchange or its wait
  // must find it set.
  m_quit = true;
  if (m_channel) m_channel->Cancel();
  if (m_workEvent) ::SetEvent(m_workEvent);
  m_discovery.Stop();
  Stop();
  {
    GuardedLock hold(m_queueLock);
    // Requests not yet sent are dropped, not delivered.
    m_requests.clear();
  }
  // Closed after Stop because the worker waits on this handle; the null then keeps PushRequest
  // from signalling a closed one.
  if (m_workEvent) ::CloseHandle(m_workEvent);
  m_workEvent = nullptr;
}

LRESULT CtolvaneconfigDlg::OnServerDiscovered(WPARAM, LPARAM) {
  std::deque<Discovered> found;
  {
    GuardedLock hold(m_discoveredLock);
    // Takes the whole batch at once. If three addresses arrive before the first message is
    // handled, that message deals with all three and the next two find nothing.
    found.swap(m_discovered);
  }
  // Arrival order matters: an address listed and then withdrawn in one batch must end up removed.
  for (const Discovered& server : found) {
    if (server.listed)
      AddServerAddress(server.address);
    else
      ForgetServerAddress(server.address);
  }
  return 0;
}

}  // namespace agentconfig
