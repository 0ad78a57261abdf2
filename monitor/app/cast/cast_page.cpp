/*
 * Shows the common and the timed broadcasts in two lists above a bottom panel and carries commands
 * between them, the dialogs and the service. A row button looks up a copy of its record, builds
 * JSON and queues it through CNetWork, or through NetWorkForVoice to play it. Replies enter at
 * OnNetMsg, which changes m_records first and then updates the lists and posts to the open theme
 * dialogs. The lists hold copies, so a change in m_records shows only after RefreshList or
 * DropRows. Successful saves are not written into m_records directly: the page waits for the reply
 * or asks for the list again.
 */
#include "cast/cast_page.h"

#include "cast/common_cast_dlg.h"
#include "shell/console_context.h"
#include "shell/console_messages.h"
#include "cast/timed_cast_dlg.h"

#include <monitor/net_work.h>
#include <monitor/net_work_for_voice.h>
#include <monitor/time_texts.h>
#include <net/protocol/command_builders.h>
#include <net/protocol/voice_commands.h>
#include <net/text_conv.h>
#include <ui/canvas.h>
#include <ui/lang_table.h>
#include <ui/message_box.h>
#include <ui/skin.h>

#include <algorithm>
#include <memory>

namespace {

constexpr unsigned kPageLine = 0xff9ba7b7, kAddFace = 0xffe6f0f7, kAddText = 0xff3986e6;
constexpr int kLeftAreaWidth = 565, kPanelTop = 373;

// RunCenteredOn returns only once the dialog is hidden, and clicks may be handled meanwhile; these
// flags keep such a click from opening a second dialog. They are shared by all instances of the
// page.
bool s_nomalDialogOpen = false, s_timedDialogOpen = false;

// Posts a value-carrying message whose heap integers the receiver frees; they are freed here when
// the window is gone.
void PostOwned(HWND window, UINT message, int* wParam, int* lParam) {
  if (window && ::PostMessageW(window, message, reinterpret_cast<WPARAM>(wParam), reinterpret_cast<LPARAM>(lParam)))
    return;
  // Deleting null does nothing, so a caller passes nullptr for a parameter the message does not
  // use.
  delete wParam;
  delete lParam;
}

std::wstring WithoutBlanks(std::wstring text) {
  std::erase(text, L' ');
  return text;
}

// Rows go when the service has deleted their item; the list repaints without a refill.
void DropRows(CastListBase& list, DWORD id) {
  list.RemoveRowsByTag(static_cast<int>(id));
  list.UpdateScrollRange();
  list.Invalidate();
}

}  // namespace

BroadCastView::BroadCastView(const UIRefPtr<UIView>& parent, int id, ConsoleContext& context)
    : UIView(parent, id), m_context(context) {
  m_nomalList = Add<UIListEx_nomalcast>(1070, 10, 0, 550, kAreaHeight);
  m_nomalList->SetAnchors(10, 0, 10, -1, 550, kAreaHeight);
  m_nomalList->m_headerHeight = 40;
  m_nomalList->m_rowHeight = 40;
  m_nomalList->ListAddColumn(LangTable::GetText(L"常用广播"), 550);
  m_nomalList->m_lineColor = kPageLine;
  m_nomalList->m_textFlags = 10;
  m_nomalList->m_rowButton = UIDelegate<int, int>(this, &BroadCastView::OnNomalCastRowCmd);

  m_timeList = Add<UIListEx_cast>(1071, 570, 0, 225, kAreaHeight);
  m_timeList->SetAnchors(570, 0, 10, -1, 225, kAreaHeight);
  m_timeList->m_headerHeight = 40;
  m_timeList->m_rowHeight = 40;
  m_timeList->ListAddColumn(LangTable::GetText(L"定时广播"), 40);
  m_timeList->ListAddColumn(L"", 175);
  m_timeList->m_lineColor = kPageLine;
  m_timeList->m_textFlags = 10;
  // Gives a spacing of 26, enough for buttons 21 wide, and leaves the rest of the 175 column to
  // the title.
  m_timeList->m_operationWidth = 78;
  m_timeList->m_rowButton = UIDelegate<int, int, std::wstring>(this, &BroadCastView::OnTimeCastRowCmd);

  // x both places the button and tells the two passes apart: 505 makes button 1081 over the left
  // list, then 740 makes button 1082 over the right one.
  int x = 505;
  for (auto [button, action] :
       {std::pair{&m_addNomal, &BroadCastView::OnAddNomalCast}, std::pair{&m_addTime, &BroadCastView::OnAddTimeCast}}) {
    *button = Add<UIFlatButtonForCharge>(x == 505 ? 1081 : 1082, L"添加", x, 10, 50, 20);
    (*button)->SetAnchors(x, 10, -1, -1, 50, 20);
    (*button)->SetFillColor(kAddFace);
    (*button)->SetNormalTextColor(kAddText);
    (*button)->SetClickDelegate(UIDelegate<>(this, action));
    x = 740;
  }
  m_castPanel = Add<CastBottomPanel>(1600, context.textVoices, context.idleSeats);
  m_castPanel->SetAnchors(0, kPanelTop, -1, -1, CastBottomPanel::kWidth, CastBottomPanel::kHeight);
  m_castPanel->m_request = Request(this, &BroadCastView::OnPanelRequest);
  QueryAll();
}

// The themes are asked for before the time rows, because OnTimeRows takes each row's system flag
// from the themes and RefreshList takes its title from them.
void BroadCastView::QueryAll() {
  for (DWORD command : {CMD_QUERY_NOMALCAST, CMD_QUERY_TIMECAST, CMD_QUERY_SETTIMECAST})
    CNetWork::Instance().PushCmd(NetCmdItem::Make(command));
}

void BroadCastView::QueryNomalCasts() { CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_QUERY_NOMALCAST)); }

void BroadCastView::QueryTimeCasts() { CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_QUERY_TIMECAST)); }

// A builder that left the text empty has nothing to send, so the command is dropped without a
// message.
void BroadCastView::PushToService(DWORD command, const std::string& json) {
  if (!json.empty()) CNetWork::Instance().PushCmd(NetCmdItem::Make(command, json));
}

// The list must match the cases of OnNetMsg: a command missing here is declared as not taken, one
// missing there is taken and ignored. The replies to adding or modifying a common broadcast are in
// neither, which is why SaveNomalCast queries again.
bool BroadCastView::TakesReply(DWORD command) {
  switch (command) {
    case CMD_QUERY_NOMALCAST:
    case CMD_QUERY_TIMECAST:
    case CMD_DELETE_NOMALCAST:
    case CMD_MODIFY_CASTTIME:
    case CMD_ADD_CASTTIME:
    case CMD_DELETE_CASTTIME:
    case CMD_DELETE_TIMECAST:
    case CMD_ADD_TIMECAST_THEME:
    case CMD_MODIFY_TIMECAST_THEME:
    case CMD_QUERY_SETTIMECAST:
      return true;
    default:
      return false;
  }
}

void BroadCastView::OnNetMsg(package& reader, DWORD command) {
  switch (command) {
    case CMD_QUERY_NOMALCAST:
      OnNomalCasts(ReadNomalCasts(reader));
      break;
    case CMD_DELETE_NOMALCAST:
      // An empty result leaves both the record and its row in place. With an id the record goes
      // first, so that a later refill cannot bring the row back.
      if (const auto id = ReadIdIfDone(reader)) {
        m_records.RemoveNomalCast(static_cast<int>(*id));
        DropRows(*m_nomalList, *id);
      }
      break;
    case CMD_QUERY_TIMECAST:
      OnThemes(ReadTimeCasts(reader));
      break;
    case CMD_QUERY_SETTIMECAST:
      OnTimeRows(ReadTimeRows(reader));
      break;
    case CMD_ADD_CASTTIME:
      if (const auto row = ReadAddedTimeRow(reader)) {
        m_records.PutTimeRow(*row);
        RefreshList(1);
      }
      break;
    case CMD_MODIFY_CASTTIME:
      // The id comes before the text in the package and must be read first. An id of 0 changes no
      // record, but the list is refilled all the same.
      if (const DWORD id = reader.ReadU32()) m_records.SetRowTime(id, ReadLongText(reader));
      RefreshList(1);
      break;
    case CMD_DELETE_CASTTIME:
      if (const auto id = ReadIdIfDone(reader)) {
        m_records.RemoveTimeRow(*id);
        DropRows(*m_timeList, *id);
      }
      break;
    case CMD_DELETE_TIMECAST:
      if (const auto id = ReadIdIfDone(reader)) OnThemeDeleted(*id);
      break;
    case CMD_ADD_TIMECAST_THEME:
      OnThemeAddResult(reader);
      break;
    case CMD_MODIFY_TIMECAST_THEME:
      // Nothing but the result byte is read here, so the changed theme is fetched with the whole
      // list.
      if (reader.ReadByte() != 0) QueryTimeCasts();
      break;
    default:
      break;
  }
}

// An empty answer keeps the broadcasts already known; the list is refilled from the records either
// way.
void BroadCastView::OnNomalCasts(std::vector<tagNomalCastInfo> casts) {
  if (!casts.empty()) m_records.ReplaceNomalCasts(std::move(casts));
  RefreshList(0);
}

void BroadCastView::OnTimeRows(std::vector<tagSetTimeCastCmd> rows) {
  for (tagSetTimeCastCmd& row : rows) {
    // The flag is set from the theme the row belongs to, whatever the reply held, and before the
    // row is stored.
    row.issystem = m_records.IsSystemTheme(static_cast<int>(row.voiceid)) ? 1 : 0;
    m_records.PutTimeRow(row);
  }
  RefreshList(1);
}

// The records are replaced before the messages go out, so a dialog that reads Records() on
// receiving one finds the new themes. A closed dialog has a null window, and PostOwned then just
// frees the integers.
void BroadCastView::OnThemes(std::vector<merix::tagTimeCastInfo> themes) {
  if (!themes.empty()) m_records.ReplaceThemes(std::move(themes));
  PostOwned(m_hManagerThemeWnd, WM_LIST_REFRESH, nullptr, nullptr);
  PostOwned(m_hTimeCastWnd, WM_CMD_RESULT, nullptr, new int(1));
}

// The theme's time rows go with it. The list is refilled rather than trimmed with DropRows,
// because its rows are tagged with the id of the time row, not of the theme.
void BroadCastView::OnThemeDeleted(DWORD id) {
  m_records.RemoveTheme(static_cast<int>(id));
  m_records.RemoveThemeTimes(static_cast<int>(id));
  RefreshList(1);
  PostOwned(m_hManagerThemeWnd, WM_LIST_REFRESH, nullptr, nullptr);
  PostOwned(m_hTimeCastWnd, WM_CMD_RESULT, new int(static_cast<int>(id)), new int(0));
}

// The failure box is shown by the window thread once the reply is handled, never by a worker and
// never in the middle of the inbox's slice.
void BroadCastView::OnThemeAddResult(package& reader) {
  // Nonzero means the theme was added; its data is not read from this reply, so the themes are
  // queried.
  if (reader.ReadI32() != 0) {
    QueryTimeCasts();
    return;
  }
  const HWND owner = GetHWND();
  // The task captures the window handle by value and not the page, so it touches no member when it
  // runs later.
  PostToFrameThread(owner, [owner] {
    ShowMessageBox(owner, L"主题", L"主题添加失败，原因：已存在", LoadSkinImage(L"stauts/connect-unok.png"));
  });
}

// 0 refills the common list and 1 the timed one; any other value does nothing. Rows are added
// between RemoveAll and UpdateScrollRange, so the scroll range is not adjusted while the list is
// empty.
void BroadCastView::RefreshList(int which) {
  if (which == 0 && m_nomalList) {
    m_nomalList->RemoveAll();
    for (const tagNomalCastInfo& cast : m_records.NomalCasts())
      m_nomalList->AddRow(static_cast<unsigned>(cast.id), 0, false, cast.issystem != 0, {cast.title, cast.content});
    m_nomalList->UpdateScrollRange();
    m_nomalList->Invalidate();
  } else if (which == 1 && m_timeList) {
    m_timeList->RemoveAll();
    // A copy is sorted, so the order in m_records stays as it is. Comparing the texts orders the
    // times as long as they are zero-padded: "08:30" comes before "10:00". Rows with equal times
    // keep their record order.
    std::vector<tagSetTimeCastCmd> rows = m_records.TimeRows();
    // By time of day ("HH:MM"), a new time among the others, not after them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const tagSetTimeCastCmd& a, const tagSetTimeCastCmd& b) { return a.time < b.time; });
    for (const tagSetTimeCastCmd& row : rows)
      m_timeList->AddRow(row.id, 0, false, row.issystem != 0,
                         {row.time, m_records.GetThemeTitle(static_cast<int>(row.voiceid))});
    m_timeList->UpdateScrollRange();
    m_timeList->Invalidate();
  }
}

// True means the play must be dropped; the listener of m_busy has then been given the seconds.
// Only the play commands ask, so editing and deleting are not held up.
bool BroadCastView::Throttled() {
  int seconds = 0;
  if (m_context.throttle.CheckCastInterval(seconds)) return false;
  if (m_busy.IsBound()) m_busy.Invoke(seconds);
  return true;
}

// Every row command works on a copy of its record: the records stay free while a dialog or box
// runs, and a reply that changes them meanwhile is taken at once.
void BroadCastView::OnNomalCastRowCmd(int button, int id) {
  const std::optional<tagNomalCastInfo> cast = m_records.FindNomalCast(id);
  if (!cast) return;
  std::string json;
  switch (button) {
    case 0:
      if (Throttled()) return;
      // The title is sent without any blanks, inside or around it: " A B " becomes "AB". The
      // content goes out unchanged.
      BuildCastVoiceJson(Ansi(cast->content), m_context.options.Snapshot(), cast->id, cast->modifytime,
                         Ansi(WithoutBlanks(TrimSpace(cast->title))), cast->issystem != 0, json);
      if (!json.empty()) NetWorkForVoice::Instance().PushCmd(NetCmdItem::Make(CMD_PLAY_NOMALCAST, json));
      break;
    case 1:
      SaveNomalCast(L"修改常用广播", *cast);
      break;
    case 2:
      // The list already keeps this button inactive on system rows; the test also covers other
      // callers.
      if (cast->issystem != 0) return;
      BuildVoiceIdJson(cast->id, json);
      PushToService(CMD_DELETE_NOMALCAST, json);
      break;
    default:
      break;
  }
}

void BroadCastView::OnAddNomalCast() { SaveNomalCast(L"添加常用广播", tagNomalCastInfo()); }

// Serves adding and editing alike: adding passes a default record. The flag is reset before the
// result is looked at, so a cancelled dialog does not block the next one.
void BroadCastView::SaveNomalCast(const std::wstring& caption, const tagNomalCastInfo& item) {
  if (s_nomalDialogOpen) return;
  s_nomalDialogOpen = true;
  UIRefPtr<CNomalCastDlg> dialog(new CNomalCastDlg(caption, item));
  dialog->RunCenteredOn(GetScreenRect(), caption);
  s_nomalDialogOpen = false;
  if (dialog->Result() != CNomalCastDlg::kSaved) return;
  const tagNomalCastInfo& saved = dialog->m_record;
  std::string json;
  BuildThemeJson(saved.id, Ansi(saved.title), Ansi(saved.content), saved.issystem != 0, json);
  // The choice is made after the dialog has closed, so a broadcast deleted while it was being
  // edited is sent as a new one.
  PushToService(m_records.HasNomalCast(saved.id) ? CMD_MODIFY_NOMALCAST : CMD_ADD_NOMALCAST, json);
  QueryNomalCasts();
}

// The theme is found by its title, because id is the tag of the clicked row and in the timed list
// that names a time row. Commands 0 and 3 therefore use theme->id, while 1 and 2 pass id on. A
// title without a theme ends every command, deleting a time included.
void BroadCastView::OnTimeCastRowCmd(int command, int id, std::wstring title) {
  const std::optional<merix::tagTimeCastInfo> theme = m_records.FindThemeByTitle(title);
  if (!theme) return;
  std::string json;
  switch (command) {
    case 0:
      if (Throttled()) return;
      BuildCastVoiceJson(Ansi(theme->content), m_context.options.Snapshot(), theme->id, theme->modifytime,
                         Ansi(theme->title), theme->issystem != 0, json);
      if (!json.empty()) NetWorkForVoice::Instance().PushCmd(NetCmdItem::Make(CMD_PLAY_TIMECAST, json));
      break;
    case 1:
      SaveTimeCast(L"编辑定时广播", *theme, id);
      break;
    case 2:
      BuildIdJson(id, json);
      PushToService(CMD_DELETE_CASTTIME, json);
      break;
    case 3:
      // The box appears only for a theme that has times, as the first test fails otherwise; -1 is
      // the answer that keeps the theme.
      if (m_records.ThemeHasTimes(theme->id) &&
          ShowMessageBox(GetHWND(), L"提示", L"温馨提示：此主题正在使用，如删除会将对应定时策略一并删除！",
                         LoadSkinImage(L"stauts/connect-unok.png"), kMessageBoxOkCancel) == -1)
        return;
      BuildThemeIdJson(theme->id, Ansi(theme->title), json);
      PushToService(CMD_DELETE_TIMECAST, json);
      break;
    default:
      break;
  }
}

void BroadCastView::OnAddTimeCast() {
  merix::tagTimeCastInfo theme;
  // Sends SaveTimeCast down its adding branch unless the dialog changes the flag; that branch does
  // not use the row id.
  theme.isnew = 1;
  SaveTimeCast(L"添加定时广播", theme, 0);
}

void BroadCastView::SaveTimeCast(const std::wstring& caption, const merix::tagTimeCastInfo& theme, int rowId) {
  if (s_timedDialogOpen) return;
  s_timedDialogOpen = true;
  UIRefPtr<CTimeCastDlg> dialog(new CTimeCastDlg(caption, this, theme, rowId));
  dialog->RunCenteredOn(GetScreenRect(), LangTable::GetText(caption.c_str()));
  s_timedDialogOpen = false;
  if (dialog->Result() != CTimeCastDlg::kSaved) return;
  const merix::tagTimeCastInfo& chosen = dialog->m_record;
  std::string json;
  // The dialog's record decides, not the one passed in. An edit changes the time of the one row
  // rowId and is done with a single command.
  if (chosen.isnew == 0) {
    BuildTimeCastEditJson(rowId, Ansi(chosen.times), chosen.id, chosen.issystem != 0, json);
    PushToService(CMD_MODIFY_CASTTIME, json);
    return;
  }
  // The title is looked up in the current records, since themes can be added or replaced while the
  // dialog runs. The id and system flag come from the match, and without one no time is sent.
  const auto found = m_records.FindThemeByTitle(chosen.title);
  if (!found) return;
  std::vector<std::wstring> times;
  // "08:00|12:30" gives two commands, one per time; each successful reply then adds its own row.
  SplitWString(chosen.times, L'|', times);
  for (const std::wstring& time : times) {
    BuildTimeCastJson(found->id, Ansi(time), found->issystem != 0, json);
    PushToService(CMD_ADD_CASTTIME, json);
  }
}

// Only sends the request: the theme enters the records with the query that OnThemeAddResult starts
// on success.
void BroadCastView::AddTheme(const merix::tagTimeCastInfo& theme) {
  std::string json;
  BuildThemeJson(theme.id, Ansi(theme.title), Ansi(theme.content), theme.issystem != 0, json);
  PushToService(CMD_ADD_TIMECAST_THEME, json);
}

void BroadCastView::EditTheme(const merix::tagTimeCastInfo& theme) {
  std::string json;
  BuildThemeJson(theme.id, Ansi(theme.title), Ansi(theme.content), theme.issystem != 0, json);
  PushToService(CMD_MODIFY_TIMECAST_THEME, json);
}

HWND& BroadCastView::Slot(CastDialogSlot slot) {
  return slot == CastDialogSlot::kThemeManager ? m_hManagerThemeWnd : m_hTimeCastWnd;
}

void BroadCastView::DialogOpened(CastDialogSlot slot, HWND window) { Slot(slot) = window; }

void BroadCastView::DialogClosed(CastDialogSlot slot, HWND window) {
  // A newer dialog may have taken the slot by now, and the older one's withdrawal must not cut it
  // off from messages.
  if (Slot(slot) == window) Slot(slot) = nullptr;
}

// Passes the panel's request on to the page's own owner; without a bound listener it is dropped.
void BroadCastView::OnPanelRequest(int code, std::wstring text1, std::wstring text2, std::wstring text3) {
  if (m_request.IsBound()) m_request.InvokeIdThreeTexts(code, std::move(text1), std::move(text2), std::move(text3));
}

void BroadCastView::OnPaint(UICanvas& canvas) {
  canvas.FillRect(0xffffffff, 0, 0, GetWidth(), GetHeight());
  canvas.SetAntiAlias(true);
  // The horizontal line lies one pixel above the panel, at 372, and the vertical one between the
  // lists ends there.
  canvas.DrawLine(1, kPageLine, 5, kPanelTop - 1, 795, kPanelTop - 1);
  canvas.DrawLine(1, kPageLine, kLeftAreaWidth, 0, kLeftAreaWidth, kPanelTop - 1);
}

// RefreshList tests the list pointers cleared here, so a refill asked for later does nothing.
void BroadCastView::Destroy() {
  UIView::Destroy();
  m_nomalList = nullptr;
  m_timeList = nullptr;
  m_addNomal = nullptr;
  m_addTime = nullptr;
  m_castPanel = nullptr;
}
