// The status bar along the bottom of the main view: whether the billing agent and the voice end
// are connected (icons, labels and hover tips) and, while the voice end is connected, the ready
// hint or the countdown of the broadcast throttle. User-interface thread only.
#pragma once

#include <ui/menu.h>
#include <ui/view.h>

#include <string>

class UIBottomPanel : public UIView {
 public:
  static constexpr UINT_PTR kBusyCountdownTimer = 50001;

  UIBottomPanel(const UIRefPtr<UIView>& parent, int id);

  void SetChargeState(bool connected);
  void SetVoiceState(bool connected);
  void StartBusyCountdown(int seconds);
  int SecondsLeft() const { return m_secondsLeft; }
  bool VoiceConnected() const { return m_voiceState; }
  // The hint drawn on the left; empty while the voice end is not connected.
  std::wstring HintText() const;
  const UIAirTip* ChargeTip() const { return m_chargeTip.get(); }
  const UIAirTip* VoiceTip() const { return m_voiceTip.get(); }

  void Destroy() override;
  void Layout() override;
  void OnPaint(UICanvas& canvas) override;
  void OnMouseMove(int x, int y) override;
  void OnMouseLeave() override;
  bool IsCaptionAt(int x, int y) override;
  bool OnTimer(UINT_PTR id) override;

 private:
  void HideTips();

  int m_labelUnit = 160;
  int m_labelFontSize = 32;
  Gdiplus::Image* m_chargeOk = nullptr;
  Gdiplus::Image* m_chargeUnok = nullptr;
  Gdiplus::Image* m_voiceOk = nullptr;
  Gdiplus::Image* m_voiceUnok = nullptr;
  bool m_chargeState = false;
  bool m_voiceState = false;
  UIRefPtr<UIAirTip> m_chargeTip;
  UIRefPtr<UIAirTip> m_voiceTip;
  int m_secondsLeft = 0;
};
