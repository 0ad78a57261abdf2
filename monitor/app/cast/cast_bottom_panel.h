// The strip below the seat-call and broadcast pages: a typed text spoken at once (its texts kept
// in the console's text-voice table and offered again in the text combo), removing a kept text,
// calling a person to a place or to a seat, and the idle-seat announcement "空机播报". The panel
// sends nothing itself: each action is a request to the owning page's delegate. User-interface
// thread only.
#pragma once

#include <ui/delegate.h>
#include <ui/image_button.h>
#include <ui/view.h>

#include <string>

class HostInfoTable;
class TextVoiceTable;
class UICombox;
class UIEditEx;
class UIFlatButton;

// The file name the voice end keeps a spoken text under: the same text always gives the same name.
// Answers the characters written.
int AfxMakeVoiceFileName(const wchar_t* text, int length, wchar_t* out, int capacity);

class CastBottomPanel : public UIView {
 public:
  using Request = UIDelegate<int, std::wstring, std::wstring, std::wstring>;
  static constexpr int kWidth = 800, kHeight = 100;

  // idleSeats: the seats the idle-seat dialog offers.
  CastBottomPanel(const UIRefPtr<UIView>& parent, int id, TextVoiceTable& textVoices, HostInfoTable& idleSeats);

  void ReloadTextVoices();
  void OnPlayText();
  void OnDeleteTextVoice();
  void OnCallVoice();
  void OnDestinationChanged(int value);
  // Runs the idle-seat dialog, unless one opened by a panel runs already.
  void OpenNullHostDlg();
  void OnNullHostRequest(int code, std::wstring text);

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  Request m_request;
  UIRefPtr<UICombox> m_textCombo;
  UIRefPtr<UICombox> m_calleeCombo;
  UIRefPtr<UICombox> m_destinationCombo;
  UIRefPtr<UIEditEx> m_seatEdit;
  UIRefPtr<UIFlatButton> m_deleteButton;
  UIRefPtr<UIFlatButton> m_playButton;
  UIRefPtr<UIFlatButton> m_callButton;
  UIRefPtr<UIButton3> m_idleSeatButton;  // "空机播报"

 private:
  void ShowMessage(const std::wstring& text, const wchar_t* image);

  TextVoiceTable& m_textVoices;
  HostInfoTable& m_idleSeats;
  bool m_seatRowHidden = true;
};
