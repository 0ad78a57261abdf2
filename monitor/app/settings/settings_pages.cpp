/*
 * Builds the four settings pages from controls at fixed places and moves option values into and
 * out of them. Values stay in the controls until the dialog asks for them, except the volume,
 * which is kept as an integer beside its slider. Keys, the wheel and SetVoice change that integer
 * and then place the knob; a dragged knob is noticed only when the volume is next read, stepped or
 * painted. Setters and most getters use the controls without a null check, so they must not run
 * after Destroy.
 */
#include "settings/settings_pages.h"

#include "common/check_boxes.h"

#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/lang_table.h>
#include <ui/skin.h>
#include <win/input.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwctype>
#include <memory>

namespace {

constexpr unsigned kPageTextColor = 0xFF3A3637;
constexpr unsigned kVolumeColor = 0xFF1191D2;
constexpr unsigned kEditFrameColor = 0xFFA5CDEC;

struct SoundRow {
  const wchar_t* name;
  std::vector<const wchar_t*> items;
};

// Rows follow the Combo enum, because the row number is also the index into m_combos that
// GetSounds uses.
const SoundRow kSoundRows[SystemSet_CastView::kComboCount] = {
    {L"常用广播前缀音", {L"叮咚", L"天下有情", L"机场音", L"不需要前缀"}},
    {L"定时广播背景音", {L"神秘园之歌", L"安妮的仙境", L"不需要背景音乐"}},
    {L"文字广播前缀音", {L"叮咚", L"天下有情", L"机场音", L"不需要前缀"}},
    {L"声音类型", {L"普通话-小宁", L"普通话-小燕"}},
};

void DrawPageText(UICanvas& canvas, const wchar_t* text, bool bold, int x, int y, int w, int h) {
  const std::unique_ptr<Gdiplus::Font> font(CreateUIFont(12, bold));
  canvas.DrawText(text, kPageTextColor, kTextVCenter, x, y, w, h, font.get());
}

UIRefPtr<UICheck2> PlaceCheck(UIView* page, int id, const wchar_t* text, int x, int y, int w, int h) {
  UIRefPtr<UICheck2> check = MakeConsoleCheck(page, id, text);
  check->SetTextColor(kPageTextColor);
  check->SetRect(x, y, w, h);
  return check;
}

}  // namespace

// Works like a forgiving parse: " 12x" gives 12, "-5" gives -5 and "abc" gives 0, so no input is
// reported as an error.
int ReadIntervalText(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) negative = text[i++] == L'-';
  // The cap is one above INT_MAX so that a negative number can still reach INT_MIN. It also bounds
  // value * 10 well inside a long long, however many digits follow.
  long long value = 0;
  // Past the range of an int the number stays at its end instead of wrapping.
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
    value = std::min<long long>(value * 10 + (text[i] - L'0'), static_cast<long long>(INT_MAX) + 1);
  if (negative) return static_cast<int>(-value);
  return static_cast<int>(std::min<long long>(value, INT_MAX));
}

SystemSet_CastView::SystemSet_CastView(const UIRefPtr<UIView>& parent, int id)
    : UIView(parent, id, 0, 0, kSettingsPageWidth, kSettingsPageHeight),
      m_arrow(LoadSkinImage(L"calladmin/com_down.png")) {
  for (int row = 0; row < kComboCount; ++row) {
    // Tops are 18, 48, 78 and 108, so the last row ends at 128, inside the page height of 144.
    const int top = 18 + 30 * row;
    UIRefPtr<UILable> label = Add<UILable>(1108, LangTable::GetText(kSoundRows[row].name), 20, top, 120, 20);
    label->SetFontSize(12);
    label->SetText(std::wstring(kSoundRows[row].name) + L"：");
    UIRefPtr<UICombox> combo = Add<UICombox>(1112 + row, true, m_arrow, kNoChoiceText, false, 130, top, 140, 20);
    combo->SetBackgroundColor(0);
    // Item values count from 1 within each combo; a text the list already finds is skipped and
    // uses up no value.
    int value = 1;
    for (const wchar_t* item : kSoundRows[row].items)
      if (!combo->GetList()->FindItem(item)) combo->GetList()->AddItem(value++, item);
    m_combos[row] = combo;
  }
}

void SystemSet_CastView::SetSounds(const CastSoundSet& sounds) {
  // This order must match the Combo enum, as the row picks both the text and the combo.
  const std::wstring* texts[kComboCount] = {&sounds.nomalcastpre, &sounds.timecastbg, &sounds.txtcastpre,
                                            &sounds.voicetype};
  for (int row = 0; row < kComboCount; ++row)
    if (!texts[row]->empty()) m_combos[row]->SetText(*texts[row]);
}

CastSoundSet SystemSet_CastView::GetSounds() {
  return CastSoundSet(m_combos[kNomalCastPre]->GetText(), m_combos[kTimeCastBg]->GetText(),
                      m_combos[kTxtCastPre]->GetText(), m_combos[kVoiceType]->GetText());
}

// The dialog asks this before it takes the focus back. The null checks make the answer false once
// Destroy has cleared the combos.
bool SystemSet_CastView::IsListOpen() const {
  return std::any_of(m_combos.begin(), m_combos.end(), [](const UIRefPtr<UICombox>& combo) {
    return combo && combo->GetList() && combo->GetList()->IsShown();
  });
}

void SystemSet_CastView::Destroy() {
  UIView::Destroy();
  for (UIRefPtr<UICombox>& combo : m_combos) combo = nullptr;
  // The image goes last, after the base class and the combo references, because the combos were
  // given this pointer.
  delete m_arrow;
  m_arrow = nullptr;
}

SystemSet_ClientSetView::SystemSet_ClientSetView(const UIRefPtr<UIView>& parent, int id)
    : UIView(parent, id, 0, 0, kSettingsPageWidth, kSettingsPageHeight) {
  m_needCastIp = PlaceCheck(this, 1128, L"允许客户呼叫网管是否广播提示", 20, 50, 220, 24);
  // The edit sits on the line at y 83 between the caption and the unit that OnPaint draws, so the
  // three must move together.
  m_interval = Add<UIEdit>(1130, 90, 83, 40, 18);
  m_interval->SetBorder(true);
  m_interval->SetBorderColor(kEditFrameColor);
  m_arrowTalk = PlaceCheck(this, 1129, L"允许客户主动与服务台发起对话", 20, 110, 220, 24);
}

void SystemSet_ClientSetView::SetClientSet(bool needcastip, bool arrowtalk, int callinterval) {
  m_needCastIp->SetChecked(needcastip);
  m_arrowTalk->SetChecked(arrowtalk);
  m_interval->SetText(std::to_wstring(callinterval));
}

void SystemSet_ClientSetView::Destroy() {
  UIView::Destroy();
  m_needCastIp = nullptr;
  m_interval = nullptr;
  m_arrowTalk = nullptr;
}

void SystemSet_ClientSetView::OnPaint(UICanvas& canvas) {
  DrawPageText(canvas, L"客户机设置", true, 20, 20, 80, 20);
  DrawPageText(canvas, L"呼叫间隔：", false, 20, 83, 76, 20);
  DrawPageText(canvas, L"秒钟", false, 140, 83, 76, 20);
}

SystemSet_TipSetView::SystemSet_TipSetView(const UIRefPtr<UIView>& parent, int id)
    : UIView(parent, id, 0, 0, kSettingsPageWidth, kSettingsPageHeight) {
  m_evasionTip = PlaceCheck(this, 1137, L"显示逃费提示窗口", 20, 58, 200, 24);
  m_callAdminTip = PlaceCheck(this, 1138, L"显示呼叫网管提示窗口", 20, 98, 200, 24);
}

void SystemSet_TipSetView::SetTips(bool evasiontip, bool calladmintip) {
  m_evasionTip->SetChecked(evasiontip);
  m_callAdminTip->SetChecked(calladmintip);
}

void SystemSet_TipSetView::Destroy() {
  UIView::Destroy();
  m_evasionTip = nullptr;
  m_callAdminTip = nullptr;
}

void SystemSet_TipSetView::OnPaint(UICanvas& canvas) { DrawPageText(canvas, L"是否弹窗提示", true, 20, 20, 80, 20); }

SystemSet_VoiceSetView::SystemSet_VoiceSetView(const UIRefPtr<UIView>& parent, int id)
    : UIView(parent, id, 0, 0, kSettingsPageWidth, kSettingsPageHeight) {
  m_area = PlaceCheck(this, 1149, L"播报区域", 20, kSettingsPageHeight / 4 - 10, 80, 24);
  m_startTimeCast = PlaceCheck(this, 1149, L"开启定时广播", 20, 2 * kSettingsPageHeight / 4 - 10, 105, 24);
  m_volumeLabel = Add<UILable>(1147, L"广播音量：", 20, 3 * kSettingsPageHeight / 4 - 10, 80, 20);
  m_volumeLabel->SetFontSize(12);
  m_slider = Add<UISlider>(1148, 85, 3 * kSettingsPageHeight / 4 - 8, 180, 10);
}

// Both the kept volume and the knob are set: 150 is kept as 100 while the slider receives 150.
// GetVolume still returns 100, since placing the knob does not count as a move by the user.
void SystemSet_VoiceSetView::SetVoice(int volume, bool area, bool starttimecast) {
  m_volume = std::clamp(volume, 0, kMaxVolume);
  PlaceKnob(volume);
  m_area->SetChecked(area);
  m_startTimeCast->SetChecked(starttimecast);
}

// Not const: a knob dragged since the last call updates m_volume here first.
int SystemSet_VoiceSetView::GetVolume() {
  FollowKnob();
  return m_volume;
}

void SystemSet_VoiceSetView::PlaceKnob(int value) {
  m_slider->SetPos(static_cast<float>(value));
  // The offset is read back from the slider, not computed, so FollowKnob can compare floats
  // exactly and sees a difference only after a later move.
  m_placedOffset = m_slider->GetKnobOffset();
  Invalidate();
}

// A knob the user moved gives the volume whose place is nearest to it.
void SystemSet_VoiceSetView::FollowKnob() {
  const float offset = m_slider->GetKnobOffset();
  if (offset == m_placedOffset) return;
  // Remembering the offset makes one move count once; a later call with the knob at rest keeps the
  // integer as it is.
  m_placedOffset = offset;
  // Rounding picks the nearest volume where a plain cast would cut down: a quotient of 39.6 gives
  // 40, not 39.
  m_volume = std::clamp(static_cast<int>(std::lround(offset / kSliderScale)), 0, kMaxVolume);
}

void SystemSet_VoiceSetView::StepVolume(int change) {
  // A drag not yet read is taken over first, so the step starts from where the knob stands. The
  // result stops at the ends: 95 + 10 gives 100 and 5 - 10 gives 0.
  FollowKnob();
  m_volume = std::clamp(m_volume + change, 0, kMaxVolume);
  PlaceKnob(m_volume);
}

void SystemSet_VoiceSetView::OnKeyDown(UINT key) {
  const int k = static_cast<int>(key);
  if (k == VK_LEFT || k == VK_UP) StepVolume(kStep);
  if (k == VK_RIGHT || k == VK_DOWN) StepVolume(-kStep);
}

// Steps are positive when the wheel turns towards the user; less than a notch changes nothing.
void SystemSet_VoiceSetView::OnMouseWheel(int, int, float steps) {
  // The cast cuts towards zero and the rest is dropped, not carried to the next event: 2.7 steps
  // count as 2 and change the volume by 20.
  const int notches = static_cast<int>(steps);
  if (notches != 0) StepVolume(kStep * notches);
}

void SystemSet_VoiceSetView::OnPaint(UICanvas& canvas) {
  const std::unique_ptr<Gdiplus::Font> font(CreateUIFont(12, false));
  // Painting goes through GetVolume, so the number catches up with a dragged knob at each repaint.
  // It starts at x 270, just past the slider's end at 85 + 180 = 265.
  canvas.DrawText(std::to_wstring(GetVolume()), kVolumeColor, kTextVCenter, 270, 2 * kSettingsPageHeight / 3 - 10, 40,
                  20, font.get());
}

void SystemSet_VoiceSetView::Destroy() {
  UIView::Destroy();
  m_area = nullptr;
  m_startTimeCast = nullptr;
  m_volumeLabel = nullptr;
  m_slider = nullptr;
}
