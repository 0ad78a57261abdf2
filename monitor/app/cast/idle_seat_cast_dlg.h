// "空机播报": the idle seats the console last fetched from the cloud service; the marked ones are
// announced by the voice end ("播报"), or the announcement stops ("停止"). "刷新" asks the main
// frame to fetch the seats again; the answer comes as "_nulldlg_refresh_data".
#pragma once

#include "cast/cast_dialog.h"
#include "cast/cast_lists.h"

#include <ui/check_box.h>
#include <ui/delegate.h>

class HostInfoTable;

class CNullHostDlg : public CastDialog {
 public:
  static constexpr int kWidth = 420, kHeight = 350, kBottomBar = 42, kClosed = 1201;

  // mainWindow: the frame that fetches the idle seats.
  CNullHostDlg(HostInfoTable& seats, HWND mainWindow);

  void OnHostsReady();
  void OnSelectAll();
  void OnCast();
  void OnStop();
  void OnRefresh();
  void OnCloseButton() override { Close(kClosed); }

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  UIDelegate<int, std::wstring> m_request;  // (20002, names or empty)
  UIRefPtr<UIListEx_nullhost> m_list;
  UIRefPtr<UICheck2> m_selectAll;
  bool m_allSelected = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  HostInfoTable& m_seats;
  HWND m_mainWindow;
  Gdiplus::Image* m_cloud = nullptr;
};
