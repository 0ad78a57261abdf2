// The stage of the roads through real processes: the real hub in a program folder of the test's
// own, the real console on a private X server logged on by synthetic keys, and the means to drive
// and read them: synthetic input, window look-up, peers of the voice service, the console's state
// file.
#pragma once

#include "../../tests/package_bytes.h"
#include "hub_process.h"

#include <cafe_database.h>
#include <fake_db_module.h>

#include <merix/config.h>
#include <merix/numbers.h>
#include <merix/testing/temp_home.h>
#include <merix/testing/x_server.h>
#include <net/package.h>
#include <net/text_conv.h>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace road {

using Clock = std::chrono::steady_clock;
using merix_testing::XServer;
constexpr const char* kXvfb = XServer::kProgram;

inline bool Eventually(const std::function<bool()>& check, int seconds = 20) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (!check()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

inline WORD FreePort(int type) {
  const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
  socklen_t size = sizeof at;
  getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
  close(fd);
  return ntohs(at.sin_port);
}

// A child process in a group of its own, ended with the test.
// Runs the program and returns its exit code; -1 when it did not end within 20 s.
inline int RunToEnd(const std::string& program) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl(program.c_str(), program.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  if (!Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Child {
 public:
  Child(const std::string& program, std::vector<std::string> arguments) {
    m_pid = fork();
    if (m_pid == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Child() {
    if (m_pid > 0) {
      kill(-m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }

 private:
  pid_t m_pid = -1;
};

// Synthetic input and window look-up on the private display.
class Desk {
 public:
  explicit Desk(const std::string& display) : m_x(XOpenDisplay(display.c_str())) {}
  ~Desk() {
    if (m_x) XCloseDisplay(m_x);
  }
  bool Open() const { return m_x != nullptr; }

  // The top-level window whose UTF-8 title is the text (and whose height is the given one, when
  // one is given), or 0.
  Window Find(const std::string& title, int height = -1) {
    const Atom name = XInternAtom(m_x, "_NET_WM_NAME", False), utf8 = XInternAtom(m_x, "UTF8_STRING", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(m_x, DefaultRootWindow(m_x), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
      Atom type;
      int format;
      unsigned long items, after;
      unsigned char* value = nullptr;
      if (XGetWindowProperty(m_x, children[i], name, 0, 256, False, utf8, &type, &format, &items, &after, &value) ==
              Success &&
          value) {
        XWindowAttributes attributes;
        if (title == reinterpret_cast<char*>(value) && XGetWindowAttributes(m_x, children[i], &attributes) &&
            attributes.map_state == IsViewable && (height < 0 || attributes.height == height))
          found = children[i];
        XFree(value);
      }
    }
    if (children) XFree(children);
    return found;
  }
  // Clicks (twice for a double click) at a point of the window.
  void Click(Window window, int x, int y, int times = 1) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(m_x, -1, sx, sy, CurrentTime);
    for (int i = 0; i < times; ++i) {
      XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
      XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
    }
    XFlush(m_x);
  }
  // Turns the wheel towards the user (down the list) over a point of the window.
  void Wheel(Window window, int x, int y, int notches) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(m_x, -1, sx, sy, CurrentTime);
    for (int i = 0; i < notches; ++i) {
      XTestFakeButtonEvent(m_x, 5, True, CurrentTime);
      XTestFakeButtonEvent(m_x, 5, False, CurrentTime);
    }
    XFlush(m_x);
  }
  // The window's size.
  std::pair<int, int> Size(Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_x, window, &attributes);
    return {attributes.width, attributes.height};
  }
  // The window's top on the screen.
  int Top(Window window) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(m_x, window, DefaultRootWindow(m_x), 0, 0, &sx, &sy, &child);
    return sy;
  }
  void Key(KeySym symbol) {
    const KeyCode code = XKeysymToKeycode(m_x, symbol);
    XTestFakeKeyEvent(m_x, code, True, CurrentTime);
    XTestFakeKeyEvent(m_x, code, False, CurrentTime);
    XFlush(m_x);
  }
  void Type(const std::string& text) {
    for (char c : text) Key(c == ' ' ? XK_space : static_cast<KeySym>(c));
  }

 private:
  Display* m_x;
};

// A peer of the voice service (a seat, the voice end): one TCP link from its own loopback address.
class ServicePeer {
 public:
  ServicePeer(WORD port, DWORD fromIp) : m_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = fromIp;
    bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~ServicePeer() { close(m_fd); }
  bool Connected() const { return m_connected; }

  // Sends a package with one narrow string and returns the answer.
  std::vector<BYTE> Ask(DWORD command, const std::string& text) {
    std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
    package p;
    p.Init(bytes.data(), command, 9);
    p.WriteStr(text.c_str());
    send(m_fd, bytes.data(), p.Length(), MSG_NOSIGNAL);
    return Receive(10);
  }
  // One package from the service, or nothing after the seconds.
  std::vector<BYTE> Receive(int seconds) {
    std::vector<BYTE> header(PACKAGE_HEADER_SIZE);
    if (!Read(header.data(), header.size(), seconds)) return {};
    const DWORD length = U32At(header, 4);
    if (length < PACKAGE_HEADER_SIZE || length > PACKAGE_BUFFER_SIZE) return {};
    header.resize(length);
    if (!Read(header.data() + PACKAGE_HEADER_SIZE, length - PACKAGE_HEADER_SIZE, seconds)) return {};
    return header;
  }
  void Acknowledge(const std::vector<BYTE>& request) {
    std::vector<BYTE> ack(request.begin(), request.begin() + PACKAGE_HEADER_SIZE);
    const DWORD length = PACKAGE_HEADER_SIZE;
    std::memcpy(ack.data() + 4, &length, 4);
    send(m_fd, ack.data(), ack.size(), MSG_NOSIGNAL);
  }

 private:
  bool Read(BYTE* out, size_t count, int seconds) {
    while (count > 0) {
      pollfd wait{m_fd, POLLIN, 0};
      if (poll(&wait, 1, seconds * 1000) <= 0) return false;
      const ssize_t n = recv(m_fd, out, count, 0);
      if (n <= 0) return false;
      out += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

  int m_fd;
  bool m_connected = false;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The hub and the console of one road, set up in a test's program folder.
class RoadStage {
 public:
  explicit RoadStage(merix_testing::TempHome& home) : m_home(home) {}
  ~RoadStage() {
    m_console.reset();
    desk.reset();  // before the X server goes
    for (const char* name : {"TOLVANE_DB_PORT", "TOLVANE_CLOUD_PORT", "TOLVANE_DISCOVERY_PORT", "TOLVANE_DISKLESS_PORT",
                             "DISPLAY", "TOLVANE_DISPLAY", "TOLVANE_STATE_FILE", "XDG_RUNTIME_DIR"})
      unsetenv(name);
  }

  // The folder with the skin and the configured ports, the password in the cafe database, the
  // hub with its voice service open, the private X server.
  ::testing::AssertionResult Start() {
    bin = HubProcess::ProgramBesideTest("");
    std::filesystem::copy(bin + "skin", m_home / "skin", std::filesystem::copy_options::recursive);
    const WORD cloudPort = FreePort(SOCK_STREAM);
    voicePort = FreePort(SOCK_STREAM);
    voiceEndPort = FreePort(SOCK_STREAM);
    AfxSetConfigString(L"config", L"serverip", L"127.0.0.1");
    AfxSetConfigString(L"config", L"voiceport", std::to_wstring(voicePort).c_str());
    AfxSetConfigString(L"config", L"monitorport", std::to_wstring(FreePort(SOCK_DGRAM)).c_str());
    AfxSetConfigString(L"config", L"voiceendport", std::to_wstring(voiceEndPort).c_str());
    AfxSetConfigString(L"config", L"cloudport", std::to_wstring(cloudPort).c_str());
    m_cafe = std::make_unique<CafeDatabase>((m_home / "cafe.db").string());
    const DWORD number = AfxPasswordNumber(0, u"1234", 8);
    m_cafe->SetOption(L"mclipwd", std::to_wstring(static_cast<std::int32_t>(number)));
    m_module = std::make_unique<FakeDbModule>(*m_cafe, "127.0.0.1", 0);
    if (!m_module->Start()) return ::testing::AssertionFailure() << "the database module did not start";
    setenv("TOLVANE_DB_PORT", std::to_string(m_module->Port()).c_str(), 1);
    setenv("TOLVANE_CLOUD_PORT", std::to_string(cloudPort).c_str(), 1);
    setenv("TOLVANE_DISCOVERY_PORT", std::to_string(FreePort(SOCK_DGRAM)).c_str(), 1);
    setenv("TOLVANE_DISKLESS_PORT", std::to_string(FreePort(SOCK_STREAM)).c_str(), 1);
    m_hub = std::make_unique<HubProcess>();
    if (!m_hub->started()) return ::testing::AssertionFailure() << "the hub did not start";
    if (!Eventually([&] { return ServicePeer(voicePort, htonl(INADDR_LOOPBACK)).Connected(); }, 30))
      return ::testing::AssertionFailure() << "the voice service did not open";
    if (!m_x.Start("1920x1080x24")) return ::testing::AssertionFailure() << "no X server";
    stateFile = m_home.path() + "/console.state";
    setenv("DISPLAY", m_x.Name().c_str(), 1);
    setenv("TOLVANE_DISPLAY", "gtk", 1);
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    setenv("TOLVANE_STATE_FILE", stateFile.c_str(), 1);
    // Named mutexes and mappings live in the runtime folder: a folder of this test's own keeps its
    // console apart from any other console on the machine.
    std::filesystem::create_directories(m_home / "run");
    setenv("XDG_RUNTIME_DIR", (m_home / "run").c_str(), 1);
    desk = std::make_unique<Desk>(m_x.Name());
    return desk->Open() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no display";
  }

  // Starts the console and logs on with the stored password; done once it has announced itself to
  // the voice service.
  ::testing::AssertionResult StartConsole() {
    std::filesystem::remove(stateFile);
    m_console = std::make_unique<Child>(bin + "tolvanemonitor", std::vector<std::string>{});
    Window logon = 0;
    if (!Eventually([&] { return (logon = desk->Find("QelvoOrvessa登录")) != 0; }))
      return ::testing::AssertionFailure() << "no logon dialog";
    desk->Click(logon, 200, 270 - 110 + 12);  // the password field
    desk->Type("1234");
    desk->Key(XK_Return);
    if (!Eventually([&] { return State().find("voicelink=up\n") != std::string::npos; }))
      return ::testing::AssertionFailure() << "the logon did not pass";
    return ::testing::AssertionSuccess();
  }
  void StopConsole() {
    m_console.reset();
    Eventually([&] { return desk->Find("QelvoOrvessa") == 0; });
  }
  std::string State() const { return ReadFile(stateFile); }
  std::string Log() const { return ReadFile(m_home.path() + "/log/tolvanemonitor.log"); }

  std::string bin, stateFile;
  WORD voicePort = 0, voiceEndPort = 0;
  std::unique_ptr<Desk> desk;

 private:
  merix_testing::TempHome& m_home;
  std::unique_ptr<CafeDatabase> m_cafe;
  std::unique_ptr<FakeDbModule> m_module;
  std::unique_ptr<HubProcess> m_hub;
  XServer m_x;
  std::unique_ptr<Child> m_console;
};

}  // namespace road
