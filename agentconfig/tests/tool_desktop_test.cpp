// The real tool on a desktop: a private X server with a window manager (openbox), the GTK display
// and synthetic input, where what the person sees and presses is what the test checks.
#include "tool_on_screen.h"

#include <merix/testing/x_window_manager.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <iterator>
#include <sstream>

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
    ASSERT_FALSE(m_x.Display().empty()) << "no X server";
    ASSERT_TRUE(m_manager.Start(m_x.Display())) << merix_testing::XWindowManager::kProgram;
    AfxSetConfigString(L"config", L"localip", L"127.0.0.1");
  }

  merix_testing::XWindowManager m_manager;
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
    WindowPicture picture(m_x.Display(), box);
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
  WindowPicture picture(m_x.Display(), m_dialog);
  ASSERT_TRUE(picture.Valid());
  ASSERT_GT(picture.Width(), groupRight + 1);
  int drawn = 0;
  for (int y = button.top; y < button.bottom; ++y)
    for (int x = groupRight + 1; x < picture.Width(); ++x) drawn += picture.Pixel(x, y) != picture.Pixel(0, y);
  EXPECT_EQ(drawn, 0) << "pixels of the button right of its group";
}

}  // namespace
}  // namespace agentconfig
