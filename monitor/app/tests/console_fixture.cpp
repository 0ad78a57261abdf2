/*
 * Runs the console's windows on the test's own thread, where window messages are handled only
 * while a test or a modal loop pumps them. The base set-up fills the context with the skin, links
 * and options, and OpenFrame then builds the frame from it, so links have to be changed between
 * the two. The answering fixture uses that gap to put its own voice peer in place. Tear-down runs
 * the other way: the frame, the workers, the last messages, then the skin.
 */
#include "console_fixture.h"

#include <shell/tray_alert.h>

#include <monitor/net_work.h>
#include <net/package.h>
#include <ui/message_box.h>
#include <ui/skin.h>
#include <win/clock.h>
#include <win/controls.h>
#include <win/display.h>
#include <win/message_loop.h>
#include <win/system_text.h>
#include <win/thread.h>
#include <win/unicode.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

void ConsoleFixture::SetUp() {
  ASSERT_TRUE(win::UseDisplay(win::DisplayKind::Headless));
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};  // as the program does
  InitCommonControlsEx(&controls);
  wchar_t program[4096] = {};
  GetModuleFileNameW(nullptr, program, 4096);
  const std::filesystem::path skin = std::filesystem::path(WideToUtf8(program)).parent_path() / "skin";
  std::filesystem::copy(skin, home / "skin", std::filesystem::copy_options::recursive);
  ASSERT_TRUE(GetSkinArchive().Load());
  voice = std::make_unique<loopback::RecordingPeer>();
  context = std::make_unique<ConsoleContext>(ClockNowSeconds());
  context->serverIp = L"127.0.0.1";
  context->ports.voice = voice->Port();
  context->ports.push = 0;  // a free one
  context->ports.cloud = cloud.Port();
  context->ports.evasionPush = 0;
  // Takes the refusing port too, so the voice end cannot be reached either.
  context->ports.voiceEnd = context->ports.cloud;
  MonitorOptions options;
  options.calladmintip = true;
  options.arrowtalk = true;
  context->options.Replace(options);
}

void ConsoleFixture::TearDown() {
  // Messages still queued are handled while the skin is open.
  Pump();
  GetSkinArchive().Close();
}

void ConsoleFixture::Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// The condition is checked after every pump, at least once, and its last value is returned.
// WaitMessage sleeps until a message comes, so without the 10 ms timer a change made by another
// thread, or the deadline itself, could go unnoticed.
bool ConsoleFixture::PumpUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  const UINT_PTR tick = ::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) {});  // bounds each wait
  bool held = false;
  while (!(held = (Pump(), condition())) && std::chrono::steady_clock::now() < deadline) WaitMessage();
  ::KillTimer(nullptr, tick);
  return held;
}

namespace {

// A timer procedure gets no argument of the caller's, so the target string is passed here. Only
// one closer can be pending at a time, and the string must live until the box has closed.
std::wstring* g_shown = nullptr;

void CloseBoxWhenShown(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowW(nullptr, L"提示");
  if (!box || !IsWindowVisible(box)) return;
  ::KillTimer(nullptr, id);
  // The window is found by its title alone, so the cast relies on that title belonging to a
  // CMessageBoxDlg of this process.
  auto* dialog = static_cast<CMessageBoxDlg*>(CWnd::FromHandle(box));
  *g_shown = dialog->GetMessageText();
  dialog->OnOK();
}

}  // namespace

void ConsoleFixture::CloseNextMessageBox(std::wstring& shown) {
  g_shown = &shown;
  ::SetTimer(nullptr, 0, 10, CloseBoxWhenShown);
}

void ConsoleFixture::CloseOpenMessageBox(bool confirm) {
  HWND box = FindWindowW(nullptr, L"提示");
  ASSERT_NE(box, nullptr);
  auto* dialog = static_cast<CMessageBoxDlg*>(CWnd::FromHandle(box));
  if (confirm)
    dialog->OnOK();
  else
    dialog->OnCancel();
}

void ConsoleFixture::Push(const std::vector<BYTE>& datagram) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The context asks for port 0, so the port really bound is known only to the listener, which
  // must be running by now.
  to.sin_port = htons(CNetWork::Instance().ListenPort());
  sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
}

void ConsoleFrameFixture::SetUp() {
  ConsoleFixture::SetUp();
  OpenFrame();
}

void ConsoleFrameFixture::OpenFrame() {
  frame = UIRefPtr<CUIMainFrame>(new CUIMainFrame(*context, workers));
  ASSERT_TRUE(
      frame->Create(100, 100, 800, 560, L"QelvoOrvessa", WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, WS_EX_APPWINDOW));
  ASSERT_TRUE(PumpUntil([&] { return CallTrayAlert().Window() != nullptr; }));  // shown, alerts set up
}

void ConsoleFrameFixture::TearDown() {
  // The frame is null when set-up failed before OpenFrame, as gtest calls TearDown even then.
  if (frame) DestroyWindow(frame->m_hWnd);
  frame.Reset();
  workers.Stop();
  ConsoleFixture::TearDown();
}

void AnsweredFrameFixture::SetUp() {
  ConsoleFixture::SetUp();
  BeforeOpen();
  voice = std::make_unique<loopback::RecordingPeer>("127.0.0.1", 0,
                                                    [this](const loopback::Bytes& request) { return Answer(request); });
  // The new peer has a port of its own, so the one set by the base set-up no longer holds.
  context->ports.voice = voice->Port();
  OpenFrame();
  // A failed assertion leaves only OpenFrame, and the frame may then have no view to take.
  if (HasFatalFailure()) return;
  view = frame->m_mainView.get();
}

void AnsweredFrameFixture::TearDown() {
  ConsoleFrameFixture::TearDown();
  // Left to the base class's destructor, the peer's thread could still call Answer after the
  // derived fixture was gone.
  voice.reset();
}

std::vector<BYTE> AnsweredFrameFixture::ReplyTo(const std::vector<BYTE>& request,
                                                const std::function<void(package&)>& write) {
  std::vector<BYTE> reply(PACKAGE_BUFFER_SIZE);
  package p;
  p.Init(reply.data(), U32At(request, 8), U32At(request, 12));
  write(p);
  // The buffer starts at full size to give write room, then is cut to the package's real length.
  reply.resize(p.Length());
  return reply;
}
