// The four pages of the settings dialog: the announcement sounds, the seats, the alerts and the
// rest (area, timed broadcasts, volume). Each page holds its controls' values; the dialog reads
// and writes them through the page list. User-interface thread only.
#pragma once

#include <net/protocol/monitor_options.h>
#include <ui/check_box.h>
#include <ui/combo_box.h>
#include <ui/edit.h>
#include <ui/label.h>
#include <ui/slider.h>
#include <ui/view.h>

#include <array>
#include <string>

constexpr int kSettingsPageWidth = 293, kSettingsPageHeight = 144;
constexpr wchar_t kNoChoiceText[] = L"请选择";

// The interval edit's text as a number: leading blanks, an optional sign and the digits up to the
// first other character; 0 without digits; held to the range of an int.
int ReadIntervalText(const std::wstring& text);

class SystemSet_CastView : public UIView {
 public:
  enum Combo { kNomalCastPre, kTimeCastBg, kTxtCastPre, kVoiceType, kComboCount };

  SystemSet_CastView(const UIRefPtr<UIView>& parent, int id);

  // An empty text leaves its combo as it is; any other text is shown, listed or not.
  void SetSounds(const CastSoundSet& sounds);
  CastSoundSet GetSounds();
  bool IsListOpen() const;

  void Destroy() override;

  std::array<UIRefPtr<UICombox>, kComboCount> m_combos;

 private:
  Gdiplus::Image* m_arrow = nullptr;  // shared by the four combos, which do not own it
};

class SystemSet_ClientSetView : public UIView {
 public:
  SystemSet_ClientSetView(const UIRefPtr<UIView>& parent, int id);

  void SetClientSet(bool needcastip, bool arrowtalk, int callinterval);
  bool GetNeedCastIp() const { return m_needCastIp->IsChecked(); }
  bool GetArrowTalk() const { return m_arrowTalk->IsChecked(); }
  int GetCallInterval() const { return ReadIntervalText(m_interval->GetText()); }

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  UIRefPtr<UICheck2> m_needCastIp;
  UIRefPtr<UIEdit> m_interval;
  UIRefPtr<UICheck2> m_arrowTalk;
};

class SystemSet_TipSetView : public UIView {
 public:
  SystemSet_TipSetView(const UIRefPtr<UIView>& parent, int id);

  void SetTips(bool evasiontip, bool calladmintip);
  bool GetEvasionTip() const { return m_evasionTip->IsChecked(); }
  bool GetCallAdminTip() const { return m_callAdminTip->IsChecked(); }

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  UIRefPtr<UICheck2> m_evasionTip;
  UIRefPtr<UICheck2> m_callAdminTip;
};

// The volume is an integer the page keeps; the knob only shows it. The knob's float offset is
// read back only after the user has moved the knob, so a stored volume comes back unchanged.
class SystemSet_VoiceSetView : public UIView {
 public:
  static constexpr int kStep = 10, kMaxVolume = 100;

  SystemSet_VoiceSetView(const UIRefPtr<UIView>& parent, int id);

  // A volume above 100 puts the knob at the value (up to its end) and counts as 100.
  void SetVoice(int volume, bool area, bool starttimecast);
  int GetVolume();
  bool GetArea() const { return m_area->IsChecked(); }
  bool GetStartTimeCast() const { return m_startTimeCast->IsChecked(); }

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;
  void OnKeyDown(UINT key) override;
  void OnMouseWheel(int x, int y, float steps) override;

  UIRefPtr<UICheck2> m_area;
  UIRefPtr<UICheck2> m_startTimeCast;
  UIRefPtr<UILable> m_volumeLabel;
  UIRefPtr<UISlider> m_slider;

 private:
  void PlaceKnob(int value);
  void FollowKnob();
  void StepVolume(int change);

  int m_volume = 0;
  float m_placedOffset = 0;  // where the page last put the knob
};
