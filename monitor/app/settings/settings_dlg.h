// The console's settings dialog "系统设置": four page buttons on the left, the page list, and
// "保存" / "取消". It edits the console's options; a save writes them back and calls the save
// delegate (the main view sends them to the voice service). Runs modally on the UI thread.
#pragma once

#include "settings/settings_page_list.h"

#include <monitor/monitor_options.h>
#include <ui/delegate.h>
#include <ui/flat_button.h>
#include <ui/frame.h>
#include <ui/image_button.h>

#include <array>

class SystemSetDlg : public UIFrame {
 public:
  static constexpr int kWidth = 420, kHeight = 350, kTitleHeight = 22, kBottomHeight = 40;
  static constexpr int kPageButtonWidth = 85, kPageButtonHeight = 40, kPageCount = 4;

  // over: the window the dialog keeps itself in front of.
  SystemSetDlg(SharedMonitorOptions& options, HWND over);

  // Fills the pages from the options as they are now.
  void LoadPages();
  void ShowPage(int page);
  int GetSelectedPage() const { return m_selectedPage; }
  void OnSave();
  void OnCancel();

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  UIDelegate<> m_save;
  UIRefPtr<UIButton3> m_closeButton;
  std::array<UIRefPtr<UIFlatButton>, kPageCount> m_pageButtons;
  UIRefPtr<UISysytemList> m_list;
  UIRefPtr<UIFlatButtonForCharge> m_saveButton;
  UIRefPtr<UIFlatButtonForCharge> m_cancelButton;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // A page button's click: the dialog and the page it shows.
  struct PageChoice {
    SystemSetDlg* dialog = nullptr;
    int page = 0;
    void Choose() { dialog->ShowPage(page); }
  };

  void OnCreateWindow();
  // Takes the focus back from the window it stands over.
  void KeepFocus(HWND next);
  // The first sound choice left open, told to the user; false when all four are made.
  bool RefuseMissingSound(const CastSoundSet& sounds);

  SharedMonitorOptions& m_options;
  HWND m_over;
  std::array<PageChoice, kPageCount> m_choices;
  int m_selectedPage = -1;
  Gdiplus::Image* m_cloud = nullptr;
};
