// The real tool on a desktop: a private X server with a window manager (openbox), the GTK display
// and synthetic input, where what the person sees and presses is what the test checks.
#include "products.h"
#include "tool_on_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace agentconfig {
namespace {

using agentconfig_testing::Bytes;
using agentconfig_testing::ControlCentre;
using agentconfig_testing::Reply;
using agentconfig_testing::Request;
using agentconfig_testing::WaitUntil;
using namespace std::chrono_literals;

// The agent knows no database: the dialog shows its start state.
Bytes NothingConnected(const Request& r) { return Reply(r.command); }

// A window's picture as the X server holds it.
class WindowPicture {
 public:
  WindowPicture(const std::string& display, const std::string& window) : m_x(XOpenDisplay(display.c_str())) {
    if (!m_x) return;
    XWindowAttributes attributes{};
    const Window id = std::stoul(window);
    if (XGetWindowAttributes(m_x, id, &attributes))
      m_image = XGetImage(m_x, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  }
  ~WindowPicture() {
    if (m_image) XDestroyImage(m_image);
    if (m_x) XCloseDisplay(m_x);
  }
  WindowPicture(const WindowPicture&) = delete;
  WindowPicture& operator=(const WindowPicture&) = delete;

  bool Valid() const { return m_image != nullptr; }
  int Width() const { return m_image->width; }
  int Height() const { return m_image->height; }
  unsigned long Pixel(int x, int y) const { return XGetPixel(m_image, x, y) & 0xFFFFFF; }
  int Count(const std::function<bool(int r, int g, int b)>& wanted) const {
    int n = 0;
    for (int y = 0; y < Height(); ++y)
      for (int x = 0; x < Width(); ++x) {
        const unsigned long p = Pixel(x, y);
        n += wanted(static_cast<int>(p >> 16), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
      }
    return n;
  }

 private:
  Display* m_x;
  XImage* m_image = nullptr;
};

class ToolOnDesktop : public agentconfig_testing::ToolOnScreen {
 protected:
  void SetUp() override {
    ToolOnScreen::SetUp();
    AfxSetConfigString(L"config", L"localip", L"127.0.0.1");
  }
};

// Once a drop-down had been open, Esc and Enter no longer ended the dialog.
TEST_F(ToolOnDesktop, EscAndEnterEndTheDialogAfterADropDown) {
  for (const char* key : {"Escape", "Return"}) {
    SCOPED_TRACE(key);
    StartTool(&NothingConnected);
    ASSERT_TRUE(LogHas(L"ShowDbState->"));
    // Open the product list and pick the entry under the field. The list is a window of its own:
    // the key waits until it has come and gone, or a slow tool's list would take the key.
    const auto windows = [&] {
      std::istringstream ids(Xdotool("search --onlyvisible --class tolvaneconfig"));
      return std::distance(std::istream_iterator<std::string>(ids), std::istream_iterator<std::string>());
    };
    const auto shown = windows();
    ClickControl(IDC_PRODUCT);
    ASSERT_TRUE(WaitUntil([&] { return windows() > shown; })) << "no list";
    const POINT below{ControlCentre(IDC_PRODUCT).x, ControlCentre(IDC_PRODUCT).y + 40};
    ClickAt(m_dialog, below);
    ASSERT_TRUE(WaitUntil([&] { return windows() == shown; })) << "the list stays";
    Xdotool("mousemove --window " + m_dialog + " 5 5");
    Xdotool("key " + std::string(key));
    EXPECT_EQ(m_tool->Wait(30s), 0);  // a sanitized program checks for leaks on its way out
  }
}

// The boxes said "OK" in English, without the icon the program asked for.
TEST_F(ToolOnDesktop, MessageBoxShowsTheWarningIconAndCloses) {
  StartTool(&NothingConnected);
  ClickControl(IDC_APPLY);  // no billing interface runs: a warning
  ASSERT_TRUE(LogHas(L"CtolvaneconfigDlg::MessageBox->" + std::wstring(kInterfaceNotRunning)));
  const std::string box = WaitForMessageBox();
  ASSERT_FALSE(box.empty());
  // The warning sign is amber; nothing else in a plain box has that colour.
  int amber = 0;
  ASSERT_TRUE(WaitUntil([&] {
    WindowPicture picture(DisplayName(), box);
    amber = picture.Valid() ? picture.Count([](int r, int g, int b) { return r > 200 && g > 100 && g < 220 && b < 90; })
                            : 0;
    return amber > 100;
  })) << amber
      << " amber pixels";
  Xdotool("mousemove --window " + box + " 5 5");
  Xdotool("key Return");
  EXPECT_TRUE(WaitUntil([&] { return CaptionWindows().size() == 1; }));
}

// The connect button took the width its caption wanted and ran over the dialog's right edge.
TEST_F(ToolOnDesktop, ConnectButtonStaysInsideItsGroup) {
  StartTool(&NothingConnected);
  ASSERT_TRUE(LogHas(L"ShowDbState->"));
  const RECT button = agentconfig_testing::ControlRect(IDC_CONNECT);
  // The group box "连接" ends at 164 dialog units: right of it lies the bare dialog.
  const int groupRight = DialogRectToPixels(ConfigDialogTemplate(), RECT{0, 0, 164, 0}).right;
  WindowPicture picture(DisplayName(), m_dialog);
  ASSERT_TRUE(picture.Valid());
  ASSERT_GT(picture.Width(), groupRight + 1);
  int drawn = 0;
  for (int y = button.top; y < button.bottom; ++y)
    for (int x = groupRight + 1; x < picture.Width(); ++x) drawn += picture.Pixel(x, y) != picture.Pixel(0, y);
  EXPECT_EQ(drawn, 0) << "pixels of the button right of its group";
}

// A status too long for its line (a long database name) widened the dialog past its picture, the
// rest drawn black, and ran on over the panel's edge. It is cut inside the panel; the dialog keeps
// its size, painted whole.
TEST_F(ToolOnDesktop, ALongStatusStaysInsideThePanelAndTheDialogIsPaintedWhole) {
  const std::wstring name = L"wx2008db_second_floor_billing_archive_of_the_cafe";
  AfxSetConfigString(L"dbbase", L"name", name.c_str());
  StartTool(&NothingConnected);
  ASSERT_TRUE(LogHas(L"ShowDbState->连接数据库失败(" + name + L")"));
  const DialogTemplate& dialog = ConfigDialogTemplate();
  const RECT whole = DialogRectToPixels(dialog, RECT{0, 0, dialog.cx, dialog.cy});
  const RECT status = agentconfig_testing::ControlRect(IDC_STATUS);
  // The group box "配置" ends at 163 dialog units: right of it lies the bare dialog.
  const int panelRight = DialogRectToPixels(dialog, RECT{0, 0, 164, 0}).right;
  // The status is shown once its line holds pixels of text.
  const auto textOnStatusLine = [&](const WindowPicture& picture) {
    int text = 0;
    for (int y = status.top; y < status.bottom; ++y)
      for (int x = status.left; x < std::min<int>(status.right, picture.Width()); ++x)
        text += picture.Pixel(x, y) != picture.Pixel(0, y);
    return text;
  };
  std::unique_ptr<WindowPicture> picture;
  ASSERT_TRUE(WaitUntil([&] {
    picture = std::make_unique<WindowPicture>(DisplayName(), m_dialog);
    return picture->Valid() && textOnStatusLine(*picture) > 0;
  })) << "no status";
  EXPECT_EQ(picture->Width(), whole.right);
  EXPECT_EQ(picture->Height(), whole.bottom);
  int pastThePanel = 0, unpainted = 0;
  for (int y = status.top; y < status.bottom; ++y)
    for (int x = panelRight + 1; x < picture->Width(); ++x)
      pastThePanel += picture->Pixel(x, y) != picture->Pixel(0, y);
  // Left and right of the panels lies the bare dialog, in its face colour from top to bottom.
  for (int y = 0; y < picture->Height(); ++y)
    unpainted += picture->Pixel(picture->Width() - 1, y) != picture->Pixel(0, y);
  EXPECT_EQ(pastThePanel, 0) << "pixels of the status right of its panel";
  EXPECT_EQ(unpainted, 0) << "pixels of the right edge not in the dialog's colour";
}

// A desktop's log-out, a terminal's Ctrl-C or hang-up, a script's kill: the tool ends as through its
// close button, a message box of its own open or not: exit code 0, its start and its end in its
// log, its settings as they were.
TEST_F(ToolOnDesktop, AStopSignalEndsTheToolAsItsCloseButtonDoes) {
  const auto occurrences = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  const std::filesystem::path settings = m_home / "config/settings.ini";
  const auto read = [](const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  int round = 0;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sigabbrev_np(signal));
    StartTool(&NothingConnected);
    ASSERT_TRUE(LogHas(L"ShowDbState->"));
    if (round == 0) {
      ClickControl(IDC_APPLY);  // no billing interface runs: a warning
      ASSERT_FALSE(WaitForMessageBox().empty()) << "no message box";
    }
    const std::string settingsBefore = read(settings);
    m_tool->Signal(signal);
    EXPECT_EQ(m_tool->Wait(30s), 0);
    ++round;
    const std::string log = Log();
    EXPECT_EQ(occurrences(log, "tolvaneconfig: started (pid "), round) << log;
    EXPECT_EQ(occurrences(log, "tolvaneconfig: stopped.\n"), round) << log;
    EXPECT_NE(log.find("CtolvaneconfigDlg->SIG" + std::string(sigabbrev_np(signal))), std::string::npos) << log;
    EXPECT_EQ(read(settings), settingsBefore);
  }
}

// The agent knows no database and finds every tested one.
Bytes TestsSucceed(const Request& r) {
  return r.command == CMD_TEST_CONNECTION ? Reply(r.command, RESULT_DB_CONNECTED) : Reply(r.command);
}

// The UTF-16 text as it stands in a request.
bool Holds(const Bytes& request, const std::wstring& text) {
  std::string wanted;
  for (wchar_t c : text) wanted += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return std::string(request.begin(), request.end()).find(wanted) != std::string::npos;
}

// A person moves the dialog out of the way by its title bar, then fills the form through the
// pop-ups it has (a message box, an entry's menu, a drop-down list): each time, the keys go on to
// the control that had them.
TEST_F(ToolOnDesktop, ADraggedDialogTakesClicksAndKeysGoOnAfterEachPopUp) {
  agentconfig_testing::FakeBillingInterface billing(m_home.path());
  StartTool(&TestsSucceed);
  ASSERT_TRUE(LogHas(L"ShowDbState->"));
  merix_testing::XDesk desk(DisplayName());
  ASSERT_TRUE(desk.Open());
  const Window dialog = std::stoul(m_dialog);
  const auto [fromLeft, fromTop] = desk.Position(dialog);
  ASSERT_TRUE(desk.Drag(dialog, desk.Size(dialog).first / 2, -8, 1300 - fromLeft,
                        600 - fromTop))  // the window manager's title bar
      << "the dialog did not follow the drag from " << fromLeft << "," << fromTop;
  EXPECT_EQ(desk.Position(dialog), std::pair(1300, 600));

  // The database name is cleared: Test says so in a box and puts the keyboard into the field.
  const POINT name = ControlCentre(IDC_DB_NAME);
  desk.Click(dialog, name.x, name.y);
  Xdotool("key ctrl+a BackSpace");
  ClickControl(IDC_TEST);
  ASSERT_TRUE(LogHas(L"CtolvaneconfigDlg::MessageBox->请输入数据库名!")) << "the click missed the field";
  ASSERT_FALSE(WaitForMessageBox().empty());
  Xdotool("key Return");
  ASSERT_TRUE(WaitUntil([&] { return CaptionWindows().size() == 1; })) << "the box stays";
  desk.Type("c");

  // The field's menu, closed without a choice.
  const auto windows = [&] {
    std::istringstream ids(Xdotool("search --onlyvisible --class tolvaneconfig"));
    return std::distance(std::istream_iterator<std::string>(ids), std::istream_iterator<std::string>());
  };
  const auto shown = windows();
  desk.RightClick(dialog, name.x, name.y);
  ASSERT_TRUE(WaitUntil([&] { return windows() > shown; })) << "no menu";
  desk.Key(XK_Escape);
  ASSERT_TRUE(WaitUntil([&] { return windows() == shown; })) << "the menu stays";
  desk.Type("a");

  desk.Type("fe");

  ClickControl(IDC_TEST);
  ASSERT_TRUE(LogHas(L"CtolvaneconfigDlg::MessageBox->连接数据库成功(cafe)"));
  ASSERT_FALSE(WaitForMessageBox().empty());
  Xdotool("key Return");
  ASSERT_TRUE(WaitUntil([&] { return CaptionWindows().size() == 1; })) << "the box stays";
  std::vector<Request> requests = m_agent->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.back().command, CMD_TEST_CONNECTION);
  EXPECT_TRUE(Holds(requests.back().bytes, L"cafe"));

  // The authentication list, opened and closed with Esc: the list keeps the keyboard, and the next
  // arrow key takes its next entry, which the next test sends.
  desk.Click(dialog, ControlCentre(IDC_AUTH_MODE).x, ControlCentre(IDC_AUTH_MODE).y);
  ASSERT_TRUE(WaitUntil([&] { return windows() > shown; })) << "no list";
  desk.Key(XK_Escape);
  ASSERT_TRUE(WaitUntil([&] { return windows() == shown; })) << "the list stays";
  desk.Key(XK_Down);
  ClickControl(IDC_TEST);
  ASSERT_TRUE(WaitUntil([&] { return m_agent->Requests().size() > requests.size(); })) << "no test";
  requests = m_agent->Requests();
  DWORD mode = 0;
  ASSERT_GE(requests.back().bytes.size(), PACKAGE_HEADER_SIZE + 12);
  std::memcpy(&mode, requests.back().bytes.data() + PACKAGE_HEADER_SIZE + 8, 4);
  EXPECT_EQ(mode, static_cast<DWORD>(kLinkWindows));
  EXPECT_EQ(CaptionWindows().front(), m_dialog) << "the dialog ended";
}

}  // namespace
}  // namespace agentconfig
