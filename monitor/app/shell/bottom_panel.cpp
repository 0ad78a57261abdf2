/*
 * Paints the strip with its two status icons, their labels and the hint on the left, all from two
 * connection flags and one seconds counter. The setters and the one-second timer change that
 * state, and OnPaint and HintText only read it. Layout must have run for the labels to fit the
 * current height, because OnPaint uses the sizes it stores. The icon strip is the last 125 pixels
 * of the width, and painting, hover tips and the caption test each repeat that number, so they
 * must change together.
 */
#include "shell/bottom_panel.h"

#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/lang_table.h>
#include <ui/skin.h>

#include <cstdio>

namespace {

// Sizes at the design height; Layout scales the other two by the real height. A panel 34 high
// gives scale 0.5, so unit 80 and font size 16.
constexpr int kDesignHeight = 68, kDesignUnit = 160, kDesignFont = 32;
constexpr unsigned kPanelColor = 0xff4791d2, kLabelColor = 0xffd0e8ff;

UIRefPtr<UIAirTip> MakeTip(const wchar_t* text) {
  UIRefPtr<UIAirTip> tip(new UIAirTip());
  tip->AddText(LangTable::GetText(text));
  return tip;
}

}  // namespace

UIBottomPanel::UIBottomPanel(const UIRefPtr<UIView>& parent, int id) : UIView(parent, id) {
  m_chargeOk = LoadSkinImage(L"bottom_panel/icon-charge-ok.png");
  m_chargeUnok = LoadSkinImage(L"bottom_panel/icon-charge-unok.png");
  m_voiceOk = LoadSkinImage(L"bottom_panel/icon-broadcast-ok.png");
  m_voiceUnok = LoadSkinImage(L"bottom_panel/icon-broadcast-unok.png");
  m_chargeTip = MakeTip(L"计费未连接");
  m_voiceTip = MakeTip(L"语音未连接");
}

void UIBottomPanel::SetChargeState(bool connected) {
  m_chargeState = connected;
  if (m_chargeTip) m_chargeTip->SetText(LangTable::GetText(connected ? L"计费代理已连接" : L"计费代理未连接"));
}

void UIBottomPanel::SetVoiceState(bool connected) {
  m_voiceState = connected;
  if (m_voiceTip) m_voiceTip->SetText(LangTable::GetText(connected ? L"语音端已连接" : L"语音端未连接"));
}

// A countdown already running is neither restarted nor extended: with 5 seconds left, a call with
// 30 leaves 5 and only repaints.
void UIBottomPanel::StartBusyCountdown(int seconds) {
  if (m_secondsLeft <= 0) {
    m_secondsLeft = seconds;
    KillTimer(kBusyCountdownTimer);
    SetTimer(kBusyCountdownTimer, 1000);
  }
  Invalidate();
}

bool UIBottomPanel::OnTimer(UINT_PTR id) {
  if (id == kBusyCountdownTimer) {
    // The clamp keeps the counter from going below zero, even if the countdown was started with
    // zero or a negative number.
    m_secondsLeft = std::max(m_secondsLeft - 1, 0);
    Invalidate();
  }
  // Tested after the decrement, so the tick that reaches 0 also ends the timer and the next
  // StartBusyCountdown can set a new one.
  if (m_secondsLeft <= 0) KillTimer(kBusyCountdownTimer);
  return true;
}

// The connection is tested before the counter, so a lost voice end hides a running countdown
// without stopping it; once connected again, the hint shows the seconds then left.
std::wstring UIBottomPanel::HintText() const {
  if (!m_voiceState) return {};
  if (m_secondsLeft <= 0) return L"温馨提示：语音播放功能已准备就绪";
  wchar_t text[64];
  std::swprintf(text, 64, L"温馨提示：语音端繁忙，请%d秒后再执行操作", m_secondsLeft);
  return text;
}

void UIBottomPanel::Layout() {
  UIView::Layout();
  const float scale = static_cast<float>(GetHeight()) / kDesignHeight;
  m_labelUnit = static_cast<int>(kDesignUnit * scale);
  m_labelFontSize = static_cast<int>(kDesignFont * scale);
}

void UIBottomPanel::OnPaint(UICanvas& canvas) {
  const int w = GetWidth(), unit = m_labelUnit;
  canvas.FillRect(kPanelColor, 0, 0, w, GetHeight());
  Gdiplus::Font* font = CreateUIFont(static_cast<float>(m_labelFontSize), false);
  // Both parts of the unit are cut to whole pixels: unit 80 gives a lead of 30 and a label width
  // of 49.
  const int lead = static_cast<int>(0.38 * unit), labelWidth = static_cast<int>(0.62 * unit);
  // An image that did not load takes its label with it, since both are drawn only for a non-null
  // pointer.
  if (Gdiplus::Image* charge = m_chargeState ? m_chargeOk : m_chargeUnok) {
    canvas.DrawImageAlpha(255, w - 125, 5, charge->GetWidth(), charge->GetHeight(), charge);
    canvas.DrawText(L"计费", kLabelColor, kTextVCenter | kTextEllipsis, w - 125 + lead - 3, 2, labelWidth, 22, font);
  }
  if (Gdiplus::Image* voice = m_voiceState ? m_voiceOk : m_voiceUnok) {
    canvas.DrawImageAlpha(255, w - 61, 5, voice->GetWidth(), voice->GetHeight(), voice);
    canvas.DrawText(L"语音", kLabelColor, kTextVCenter | kTextEllipsis, w - 125 + lead + 64, 2, labelWidth, 22, font);
  }
  delete font;
  const std::wstring hint = HintText();
  if (hint.empty()) return;
  HFONT gdiFont = CreateUIGdiFont(12);
  // Measured with a GDI font but drawn with a GDI+ one, whose text widths can differ; the extra
  // 100 and 5 pixels below leave room so the hint is not cut to an ellipsis.
  const UIRect block = canvas.MeasureTextBlock(gdiFont, hint, 0, 0, 420, 40, 0);
  DeleteObject(gdiFont);
  Gdiplus::Font* hintFont = CreateUIFont(12, false);
  canvas.DrawText(hint, m_secondsLeft > 0 ? 0xffffff00 : 0xffffffff, kTextVCenter | kTextEllipsis, 10, 4,
                  block.width + 100, block.height + 5, hintFont);
  delete hintFont;
}

void UIBottomPanel::HideTips() {
  if (m_chargeTip) m_chargeTip->Hide();
  if (m_voiceTip) m_voiceTip->Hide();
}

void UIBottomPanel::OnMouseMove(int x, int y) {
  if (!m_chargeTip || !m_voiceTip) return;
  const UIRect screen = GetScreenRect();
  // At width 1000, x from 875 to 938 shows the billing tip and 939 to 1000 the voice tip. Each
  // branch hides the other tip first, so the two are not shown together.
  if (x >= GetWidth() - 125 && x <= GetWidth() - 62) {
    m_voiceTip->Hide();
    m_chargeTip->ShowAt(screen.x + x, screen.y + y + 24);
  } else if (x > GetWidth() - 62 && x <= GetWidth()) {
    m_chargeTip->Hide();
    m_voiceTip->ShowAt(screen.x + x, screen.y + y + 24);
  } else {
    HideTips();
  }
}

void UIBottomPanel::OnMouseLeave() { HideTips(); }

// The icon strip is not caption, which leaves it to the hover tips. Elsewhere the tips are hidden
// before the point is given to the caption, so none stays behind when the pointer leaves the
// icons.
bool UIBottomPanel::IsCaptionAt(int x, int) {
  if (x >= GetWidth() - 125 && x <= GetWidth()) return false;
  HideTips();
  return true;
}

void UIBottomPanel::Destroy() {
  UIView::Destroy();
  // Walks the addresses of the members, not copies, so that the members themselves become null;
  // OnMouseMove and HideTips test for that.
  for (UIRefPtr<UIAirTip>* tip : {&m_chargeTip, &m_voiceTip}) {
    if (*tip) (*tip)->Destroy();
    *tip = nullptr;
  }
  DeleteImage(m_chargeOk);
  DeleteImage(m_chargeUnok);
  DeleteImage(m_voiceOk);
  DeleteImage(m_voiceUnok);
}
