#pragma once
// The demo's page of controls: a tab bar over three panels (inputs, conversation, broadcast
// texts) that hold every control of the toolkit, so a person can try each one. What the user
// does is reported to an optional log, one line per event, for the tests on a real display.
#include <functional>
#include <string>

#include <ui/tab_bar.h>
#include <ui/view.h>

namespace demo {

// Frame coordinates of the page and of the views the display test drives.
constexpr int kPageX = 180, kPageY = 36, kTabBarHeight = 62;
constexpr int kPanelY = kPageY + kTabBarHeight;
constexpr UIRect kDemoEdit{kPageX + 110, kPanelY + 20, 220, 26};
constexpr UIRect kDemoCombo{kPageX + 110, kPanelY + 100, 220, 26};

using EventLog = std::function<void(const std::wstring&)>;

class ControlsPage : public UIView {
 public:
  ControlsPage(const UIRefPtr<UIView>& parent, int id, EventLog log);
  void OnPaint(UICanvas& canvas) override;
  void Destroy() override;
  void ShowPanel(int key);

 private:
  void AddInputs(UIView* panel);
  void AddConversation(UIView* panel);
  void AddBroadcast(UIView* panel);
  void OnTab(int key);
  void OnVoice(int value);
  void OnEditChange();
  void OnChatEnter();
  void OnMenuButton();
  void OnBoxButton();

  EventLog m_log;
  UIRefPtr<UITopTab> m_tabs;
  std::vector<std::pair<int, UIRefPtr<UIView>>> m_panels;
  UIRefPtr<UIView> m_voice, m_edit, m_chat, m_talk, m_menuButton;
};

}  // namespace demo
