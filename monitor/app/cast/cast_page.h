// The broadcast page "语音广播": the common broadcasts on the left, the timed broadcasts (one row
// per time of day of a theme) on the right, and the cast strip below. It asks the
// voice service for its lists, turns the rows' buttons and its dialogs into voice-service
// commands and voice-end jobs, and takes the replies, which the main view hands it on the
// user-interface thread. Dialogs work on copies of the records: nothing is locked while a
// window runs, so replies keep flowing into the lists while a dialog is open.
#pragma once

#include "cast/cast_bottom_panel.h"
#include "cast/cast_dialog_host.h"
#include "cast/cast_lists.h"
#include "replies/cast_records.h"

#include <net/package.h>
#include <ui/delegate.h>
#include <ui/flat_button.h>
#include <ui/view.h>

#include <string>

struct ConsoleContext;

class BroadCastView : public UIView, public CastDialogHost {
 public:
  using Request = UIDelegate<int, std::wstring, std::wstring, std::wstring>;
  static constexpr int kAreaHeight = 370;

  BroadCastView(const UIRefPtr<UIView>& parent, int id, ConsoleContext& context);

  // Every list again, as after the link came back.
  void QueryAll();
  void QueryNomalCasts();
  void QueryTimeCasts();
  // A reply of status 0 to one of the broadcast commands, the reader behind the header.
  void OnNetMsg(package& reader, DWORD command);
  static bool TakesReply(DWORD command);
  // The three lists, read on the link's worker.
  void OnNomalCasts(std::vector<tagNomalCastInfo> casts);
  void OnThemes(std::vector<merix::tagTimeCastInfo> themes);
  void OnTimeRows(std::vector<tagSetTimeCastCmd> rows);

  void OnNomalCastRowCmd(int button, int id);
  void OnAddNomalCast();
  void SaveNomalCast(const std::wstring& caption, const tagNomalCastInfo& item);

  void OnTimeCastRowCmd(int command, int id, std::wstring title) override;
  void OnAddTimeCast();
  void SaveTimeCast(const std::wstring& caption, const merix::tagTimeCastInfo& theme, int rowId);
  void AddTheme(const merix::tagTimeCastInfo& theme) override;
  void EditTheme(const merix::tagTimeCastInfo& theme) override;
  const CastRecords& Records() const override { return m_records; }
  void DialogOpened(CastDialogSlot slot, HWND window) override;
  void DialogClosed(CastDialogSlot slot, HWND window) override;

  void OnPanelRequest(int code, std::wstring text1, std::wstring text2, std::wstring text3);
  void RefreshList(int which);

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  CastRecords m_records;
  HWND m_hManagerThemeWnd = nullptr;
  HWND m_hTimeCastWnd = nullptr;
  UIDelegate<int> m_busy;  // seconds to wait
  Request m_request;
  UIRefPtr<UIListEx_nomalcast> m_nomalList;
  UIRefPtr<UIListEx_cast> m_timeList;
  UIRefPtr<UIFlatButtonForCharge> m_addNomal;
  UIRefPtr<UIFlatButtonForCharge> m_addTime;
  UIRefPtr<CastBottomPanel> m_castPanel;

 private:
  HWND& Slot(CastDialogSlot slot);
  bool Throttled();
  void OnThemeAddResult(package& reader);
  void OnThemeDeleted(DWORD id);
  void PostThemesChanged(int kind, const int* themeId);
  void PushToService(DWORD command, const std::string& json);

  ConsoleContext& m_context;
};
