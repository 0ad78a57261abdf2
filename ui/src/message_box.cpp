// The modal message box and the one-at-a-time call that runs it.
#include <gdiplus/font.h>
#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/flat_button.h>
#include <ui/fonts.h>
#include <ui/image_button.h>
#include <ui/lang_table.h>
#include <ui/message_box.h>
#include <ui/skin.h>
#include <win/gdi.h>
#include <win/icon.h>

#include <memory>

namespace {

constexpr unsigned kBlue = 0xff4791d2, kBody = 0xfff2f7fd, kRule = 0xffd1d4d7;
constexpr int kCloseId = 1009, kOkId = 1010, kCancelId = 1011;
constexpr int kOkTop = 102, kOkWidth = 76, kOkHeight = 24, kButtonGap = 20;
constexpr unsigned kCancelText = 0xff3d3d3d;
constexpr int kMaxMessageWidth = 420, kMaxMessageHeight = 240;
constexpr UINT kProgramIcon = 134;

// Stays set while a box runs, so a ShowMessageBox call made by a handler meanwhile is turned away
// instead of stacking a second box.
bool g_boxOpen = false;

// Owns its GDI font for one scope; the handle must not be used after that.
struct GdiFont {
  HFONT handle = CreateUIGdiFont(-12);
  ~GdiFont() { ::DeleteObject(handle); }
};

}  // namespace

// Only the window holds the box by itself (from its creation to its end), so a box whose window
// never came to be goes with its caller's reference.
CMessageBoxDlg::CMessageBoxDlg(int style) : m_style(style) { SetRefCount(0); }

// Sizes the box around the message, centres it over the owner, or over the desktop without one,
// and runs it modally. The box owns the icon from here on.
void CMessageBoxDlg::Create(HWND owner, const std::wstring& title, const std::wstring& message, Gdiplus::Image* icon) {
  m_title = title;
  m_message = message;
  m_icon = icon;
  UICanvas scratch(1, 1);
  const GdiFont font;
  const UIRect text = scratch.MeasureTextBlock(font.handle, message, 0, 0, kMaxMessageWidth, kMaxMessageHeight, 0);
  // The margins match OnPaint, which starts the text at 70, 40 and takes 140 off the width again.
  // A message of 200 by 16 gives a box of 340 by 136.
  const int width = text.width + 140, height = text.height + 120;
  RECT ref{};
  ::GetWindowRect(owner ? owner : ::GetDesktopWindow(), &ref);
  // For an owner from 100 to 900 and a box 340 wide, x is 100 + (800 - 340) / 2 = 330.
  const int x = ref.left + (ref.right - ref.left - width) / 2, y = ref.top + (ref.bottom - ref.top - height) / 2;
  Retain();
  // The icon is not lost on failure, because ShowMessageBox calls Destroy in either case.
  if (!UIFrame::Create(x, y, width, height, m_title.c_str(), WS_POPUP, WS_EX_APPWINDOW | WS_EX_TOPMOST, owner)) {
    Release();
    return;
  }
  RunModal();
}

LRESULT CMessageBoxDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // It stays in front until it is closed.
  if (message == WM_KILLFOCUS && ::IsWindowVisible(m_hWnd)) {
    ::SetFocus(m_hWnd);
    ::SetForegroundWindow(m_hWnd);
  }
  const LRESULT result = UIFrame::WindowProc(message, wParam, lParam);
  // Only after the frame has handled WM_CREATE and accepted it are the child buttons added.
  if (message == WM_CREATE && result == 0) BuildButtons();
  return result;
}

void CMessageBoxDlg::BuildButtons() {
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(::LoadIconW(nullptr, MAKEINTRESOURCEW(kProgramIcon))));
  m_closeButton = Add<UIButton3>(
      kCloseId, 0, 0, LoadSkinImageStates(L"frame-close-n.png", L"frame-close-m.png", L"frame-close-p.png", nullptr));
  m_closeButton->SetAnchors(-1, 7, 8, -1, 16, 16);
  // The corner button counts as a cancel even in a box that offers only OK.
  m_closeButton->SetClickDelegate(UIDelegate<>(this, &CMessageBoxDlg::OnCancel));
  m_okButton = Add<UIFlatButton>(kOkId, LangTable::GetText(L"确定"), 0, 0, kOkWidth, kOkHeight);
  m_okButton->SetFillColor(kBlue);
  m_okButton->SetBorderColor(kBlue);
  m_okButton->SetNormalTextColor(0xffffffff);
  m_okButton->SetClickDelegate(UIDelegate<>(this, &CMessageBoxDlg::OnOK));
  // In the other styles m_cancelButton stays null, which PlaceButtons takes as the sign for one
  // centred button.
  if (m_style != kMessageBoxOkCancel) return;
  m_cancelButton = Add<UIFlatButton>(kCancelId, LangTable::GetText(L"取消"), 0, 0, kOkWidth, kOkHeight);
  m_cancelButton->SetFillColor(0xffffffff);
  m_cancelButton->SetBorderColor(kRule);
  m_cancelButton->SetNormalTextColor(kCancelText);
  m_cancelButton->SetClickDelegate(UIDelegate<>(this, &CMessageBoxDlg::OnCancel));
}

// One button centred; two side by side, OK on the left, the pair centred with a gap between.
void CMessageBoxDlg::PlaceButtons(int top) {
  // There is nothing to place before BuildButtons has run or after Destroy.
  if (!m_okButton) return;
  if (!m_cancelButton) {
    m_okButton->SetRect((GetWidth() - kOkWidth) / 2, top, kOkWidth, kOkHeight);
    return;
  }
  // In a box 340 wide this is (340 - 152 - 20) / 2 = 84: OK covers 84 to 160 and the cancel button
  // starts at 180.
  const int left = (GetWidth() - 2 * kOkWidth - kButtonGap) / 2;
  m_okButton->SetRect(left, top, kOkWidth, kOkHeight);
  m_cancelButton->SetRect(left + kOkWidth + kButtonGap, top, kOkWidth, kOkHeight);
}

void CMessageBoxDlg::Layout() {
  UIView::Layout();
  // The system owns the region once it is set, so it is not deleted here. The extra pixel is there
  // because a region leaves out its right and bottom edges.
  if (m_hWnd) ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, GetWidth() + 1, GetHeight() + 1, 2, 2), TRUE);
  PlaceButtons(GetHeight() - kOkHeight - 15);
}

void CMessageBoxDlg::OnPaint(UICanvas& canvas) {
  const int cw = GetWidth(), ch = GetHeight();
  canvas.FillRect(kBlue, 0, 0, cw, 30);
  canvas.FillRect(kBody, 0, 30, cw, ch - 30);
  const std::unique_ptr<Gdiplus::Font> titleFont(CreateUIFont(14, false));
  canvas.DrawText(m_title, 0xffffffff, kTextVCenter, 16, 0, 300, 30, titleFont.get());
  const GdiFont font;
  canvas.DrawTextGdi(font.handle, m_message, 0xff000000, kBody, 70, 40, cw - 140, ch - 100);
  if (m_icon) {
    const UIRect block =
        canvas.MeasureTextBlock(font.handle, m_message, 70, 40, cw - 140, ch - 100, kTextCenter | kTextVCenter);
    const int iw = static_cast<int>(m_icon->GetWidth()), ih = static_cast<int>(m_icon->GetHeight());
    // Places the icon 20 pixels left of the measured text and centres it on the text's height: a
    // block at y 40, 16 high, puts an icon 32 high at 40 - 8 = 32.
    canvas.DrawImageAt(block.x - iw - 20, block.y + (block.height - ih) / 2, m_icon);
  }
  canvas.DrawLine(1, kRule, 0, ch - 40, cw, ch - 40);
  PlaceButtons(kOkTop);
  canvas.DrawRect(1, kBlue, 0, 0, cw, ch);
}

void CMessageBoxDlg::OnPostPaint(UICanvas& canvas) { canvas.DrawRect(1, kBlue, 0, 0, GetWidth(), GetHeight()); }

// Can run twice, once from ShowMessageBox and again on the last Release, so the icon pointer is
// cleared after the delete.
void CMessageBoxDlg::Destroy() {
  delete m_icon;
  m_icon = nullptr;
  m_closeButton.Reset();
  m_okButton.Reset();
  m_cancelButton.Reset();
  UIFrame::Destroy();
}

// Only hides the window and records the answer; ShowMessageBox reads it and then destroys the box.
void CMessageBoxDlg::OnOK() {
  if (::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
  m_result = 0;
}

void CMessageBoxDlg::OnCancel() {
  if (::IsWindowVisible(m_hWnd)) ::ShowWindow(m_hWnd, SW_HIDE);
  m_result = -1;
}

// Returns 0 for OK and -1 for a cancel or when no box is run by this call. It takes ownership of
// the icon on each path.
int ShowMessageBox(HWND owner, const std::wstring& title, const std::wstring& message, Gdiplus::Image* icon,
                   int style) {
  if (owner && ::GetWindowThreadProcessId(owner, nullptr) != ::GetCurrentThreadId()) {
    // The icon goes with the call, or with the call dropped when the owner is gone.
    auto held = std::make_shared<std::unique_ptr<Gdiplus::Image>>(icon);
    // The box has to run on its owner's thread. The caller does not wait for it, so it gets -1 and
    // never learns the user's answer.
    PostToFrameThread(
        owner, [owner, title, message, held, style] { ShowMessageBox(owner, title, message, held->release(), style); });
    return -1;
  }
  if (g_boxOpen) {
    delete icon;
    return -1;
  }
  g_boxOpen = true;
  UIRefPtr<CMessageBoxDlg> box(new CMessageBoxDlg(style));
  box->Create(owner, title, message, icon);
  // Must be read before Destroy and Reset, after which the object may be gone.
  const int result = box->GetResult();
  box->Destroy();
  box.Reset();
  g_boxOpen = false;
  return result;
}
