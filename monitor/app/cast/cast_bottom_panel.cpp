/*
 * Checks what was typed or chosen in the strip and turns each action into a request code with
 * three texts for m_request. Playing or deleting a text changes the text-voice table first, then
 * rebuilds the combo's list from it, then sends the request; with no delegate bound the table
 * still changes. A call to a person is put together from the two lower combos and the seat edit
 * and is stored nowhere. The idle-seat dialog's requests pass through unchanged.
 */
#include "cast/cast_bottom_panel.h"

#include "shell/console_messages.h"
#include "cast/idle_seat_cast_dlg.h"
#include "common/same_text.h"

#include <monitor/people_and_places.h>
#include <monitor/text_voice_table.h>
#include <ui/canvas.h>
#include <ui/combo_box.h>
#include <ui/edit.h>
#include <ui/flat_button.h>
#include <ui/fonts.h>
#include <ui/frame.h>
#include <ui/lang_table.h>
#include <ui/message_box.h>
#include <ui/skin.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <iterator>
#include <memory>

namespace {

// OnPlayText treats this text as if nothing had been typed.
constexpr wchar_t kEmptyTextMarker[] = L"最多可输入60个汉字";
constexpr wchar_t kSeatPlace[] = L"客户机";
constexpr wchar_t kUnokImage[] = L"stauts/connect-unok.png";
constexpr int kLongestTyped = 31;
constexpr int kIdleSeatX = 590, kIdleSeatY = 30, kIdleSeatWidth = 175, kIdleSeatHeight = 55;

// One idle-seat dialog at a time, whichever page's panel opened it.
bool s_nullHostDialogOpen = false;

// The combos' arrow belongs to their owner: one picture for the whole run.
Gdiplus::Image* ComboArrow() {
  static Gdiplus::Image* arrow = LoadSkinImage(L"calladmin/com_down.png");
  return arrow;
}

// Callers pass the untranslated text, which is looked up in the language table here.
UIRefPtr<UIFlatButton> MakeButton(UIView* parent, int id, const wchar_t* text, int x, int y) {
  UIRefPtr<UIFlatButton> button(new UIFlatButton(parent, id, LangTable::GetText(text), x, y, 60, 20));
  button->SetFillColor(0xFFE6F0F7);
  button->SetTextColors(0xFF3986E6, 0xFF3986E6, 0xFF3986E6);
  button->SetBorderColor(0xFFA5CDEC);
  button->SetFontSize(12);
  return button;
}

// texts needs at least one entry, as the first is the combo's starting text. The callee combo
// (1055) numbers its items 0, 1, 2 and so on; the destination combo gives all of its items 0, so
// they are told apart by their text.
UIRefPtr<UICombox> MakeChoice(UIView* parent, int id, int x, int visibleRows, const auto& texts) {
  UIRefPtr<UICombox> combo(
      new UICombox(parent, id, true, ComboArrow(), LangTable::GetText(texts[0]), id == 1056, x, 55, 100, 20));
  combo->SetBackgroundColor(0xFF2A89CC);
  combo->GetList()->SetVisibleRows(visibleRows);
  for (size_t i = 0; i < texts.size(); ++i)
    combo->GetList()->AddItem(id == 1055 ? static_cast<int>(i) : 0, LangTable::GetText(texts[i]));
  return combo;
}

}  // namespace

// 64-bit FNV-1a, but fed one whole wchar_t at a time instead of bytes; the product wraps at 64
// bits by design. Any change to these steps gives the same text another file name. The name has 3
// + 16 + 4 = 23 characters, so capacity must be at least 24; with less, swprintf answers a
// negative number. Length 0 gives "tv_cbf29ce484222325.wav".
int AfxMakeVoiceFileName(const wchar_t* text, int length, wchar_t* out, int capacity) {
  unsigned long long hash = 14695981039346656037ull;
  for (int i = 0; i < length; ++i) {
    hash ^= static_cast<unsigned long long>(static_cast<unsigned>(text[i]));
    hash *= 1099511628211ull;
  }
  return std::swprintf(out, static_cast<size_t>(capacity), L"tv_%016llx.wav", hash);
}

// Both tables are kept by reference and must outlive the panel.
CastBottomPanel::CastBottomPanel(const UIRefPtr<UIView>& parent, int id, TextVoiceTable& textVoices,
                                 HostInfoTable& idleSeats)
    : UIView(parent, id), m_textVoices(textVoices), m_idleSeats(idleSeats) {
  m_deleteButton = MakeButton(this, 1087, L"删除", 405, 20);
  m_deleteButton->SetClickDelegate(UIDelegate<>(this, &CastBottomPanel::OnDeleteTextVoice));
  m_playButton = MakeButton(this, 1073, L"播放", 470, 20);
  m_playButton->SetClickDelegate(UIDelegate<>(this, &CastBottomPanel::OnPlayText));
  m_callButton = MakeButton(this, 1074, L"播放", 405, 55);
  m_callButton->SetClickDelegate(UIDelegate<>(this, &CastBottomPanel::OnCallVoice));
  m_seatEdit = UIRefPtr<UIEditEx>(new UIEditEx(this, 1052, 295, 55, 60, 20));
  m_seatEdit->SetLimit(kLongestTyped);
  m_seatEdit->SetHoverTip(true);
  m_seatEdit->SetBorder(true);
  m_seatEdit->SetBorderColor(0xFFA5CDEC);
  m_textCombo = UIRefPtr<UICombox>(new UICombox(this, 1054, false, ComboArrow(), L"", false, 90, 20, 300, 22));
  m_textCombo->SetBackgroundColor(0xFFFFFFFF);
  m_textCombo->GetList()->SetVisibleRows(10);
  m_textCombo->GetEdit()->SetLimit(kLongestTyped);
  m_textCombo->GetEdit()->SetHoverTip(true);
  m_calleeCombo = MakeChoice(this, 1055, 45, 6, kCallPersons);
  m_destinationCombo = MakeChoice(this, 1056, 190, 3, kCallPlaces);
  m_destinationCombo->SetChangeDelegate(UIDelegate<int>(this, &CastBottomPanel::OnDestinationChanged));
  // Matches m_seatRowHidden, which starts as true; from then on OnDestinationChanged changes both
  // together.
  m_seatEdit->SetVisible(false);
  m_idleSeatButton = UIRefPtr<UIButton3>(
      new UIButton3(this, 1053, kIdleSeatX, kIdleSeatY,
                    LoadSkinImageStates(L"calladmin/btn-nulhostcast-n.png", L"calladmin/btn-nulhostcast-m.png",
                                        L"calladmin/btn-nulhostcast-p.png", nullptr)));
  m_idleSeatButton->SetAnchors(kIdleSeatX, kIdleSeatY, -1, -1, kIdleSeatWidth, kIdleSeatHeight);
  m_idleSeatButton->SetHandCursor(true);
  m_idleSeatButton->SetClickDelegate(UIDelegate<>(this, &CastBottomPanel::OpenNullHostDlg));
}

// Translates the text itself, so callers pass the untranslated one. Outside a frame the box gets
// no owner window, and a null image means no picture.
void CastBottomPanel::ShowMessage(const std::wstring& text, const wchar_t* image) {
  UIFrame* frame = GetFrame();
  ShowMessageBox(frame ? frame->m_hWnd : nullptr, L"提示", LangTable::GetText(text.c_str()),
                 image ? LoadSkinImage(image) : nullptr);
}

// Records with different ids but the same text appear once, under the id met first. Without a
// combo, as after Destroy, nothing happens.
void CastBottomPanel::ReloadTextVoices() {
  if (!m_textCombo) return;
  ComboxMenu* list = m_textCombo->GetList();
  list->RemoveAll();
  for (const auto& [id, record] : m_textVoices.Copy())
    if (!list->FindItem(record->text)) list->AddItem(static_cast<int>(id), record->text);
}

void CastBottomPanel::OnPlayText() {
  const std::wstring text = m_textCombo->GetText();
  if (text.empty() || text == kEmptyTextMarker) {
    ShowMessage(L"文字内容不能为空!", nullptr);
    return;
  }
  const int id = m_textVoices.FindOrAllocId(text.c_str());
  // Without an id there is nothing to store or announce, so the click ends without a message.
  if (id == -1) return;
  auto record = std::make_shared<tagTextVoiceCmd>();
  record->id = static_cast<DWORD>(id);
  // copy writes no terminator. The last element is left out, so that the zero from the
  // value-initialized record ends even a text that fills the array.
  text.copy(record->text, std::size(record->text) - 1);
  // The name is made from the text as stored in the record, so a record's text and file name
  // belong together even if the copy was cut.
  AfxMakeVoiceFileName(record->text, static_cast<int>(std::wcslen(record->text)), record->voiceFile,
                       static_cast<int>(std::size(record->voiceFile)));
  const std::wstring fileName = record->voiceFile;
  // From here the table shares the record; the request below uses the local copies.
  m_textVoices.Put(record);
  ReloadTextVoices();
  if (m_request.IsBound()) m_request.Invoke(REQ_PLAY_TEXT, text, std::to_wstring(id), fileName);
}

// A text without an id in the table is left in the combo and nothing is sent. Otherwise the id is
// looked up before Remove, as the request has to name it.
void CastBottomPanel::OnDeleteTextVoice() {
  const std::wstring text = m_textCombo->GetText();
  if (text.empty()) {
    ShowMessage(L"文字内容不能为空!", nullptr);
    return;
  }
  const int id = m_textVoices.FindId(text.c_str());
  if (id == -1) return;
  m_textVoices.Remove(id);
  ReloadTextVoices();
  if (m_request.IsBound()) m_request.Invoke(REQ_DEL_TEXT_VOICE, text, std::to_wstring(id), L"");
  m_textCombo->SetText(L"");
}

// For a place the sentence is complete: callee 网管 and destination 吧台 give "请网管到吧台" with an empty
// seat. For a seat it stops at "请网管到" and the typed number goes separately as the second text. The
// third text is "号机" in both cases.
void CastBottomPanel::OnCallVoice() {
  const std::wstring callee = m_calleeCombo->GetText(), destination = m_destinationCombo->GetText();
  if (callee.empty()) {
    ShowMessage(L"请选择被呼叫人!", kUnokImage);
    return;
  }
  if (destination.empty()) {
    ShowMessage(L"请选择去向!", kUnokImage);
    return;
  }
  std::wstring sentence = L"请" + callee + L"到", seat;
  if (!m_seatRowHidden) {
    seat = m_seatEdit->GetText();
    if (seat.empty()) {
      ShowMessage(L"客户机号码不能为空", kUnokImage);
      return;
    }
  } else {
    sentence += destination;
  }
  if (m_request.IsBound()) m_request.Invoke(REQ_CALL_VOICE, sentence, seat, L"号机");
}

// The value is ignored and the combo's text decides. A number typed earlier stays in the hidden
// edit, but OnCallVoice doesn't read it while the row is hidden. The repaint is needed because
// "号机" is painted by OnPaint and is no control.
void CastBottomPanel::OnDestinationChanged(int) {
  m_seatRowHidden = !SameTextIgnoringCase(m_destinationCombo->GetText(), kSeatPlace);
  m_seatEdit->SetVisible(!m_seatRowHidden);
  Invalidate();
}

// RunCenteredOn returns when the dialog is over. Clicks handled in the meantime, on this panel or
// another, find the flag set and do nothing; the dialog's requests arrive through
// OnNullHostRequest.
void CastBottomPanel::OpenNullHostDlg() {
  if (s_nullHostDialogOpen) return;
  s_nullHostDialogOpen = true;
  UIRefPtr<CNullHostDlg> dialog(new CNullHostDlg(m_idleSeats, GetHWND()));
  dialog->m_request = UIDelegate<int, std::wstring>(this, &CastBottomPanel::OnNullHostRequest);
  dialog->RunCenteredOn(GetScreenRect(), L"空机播报");
  s_nullHostDialogOpen = false;
}

// Fills the two texts the dialog doesn't have with empty ones, to fit the page's delegate.
void CastBottomPanel::OnNullHostRequest(int code, std::wstring text) {
  if (m_request.IsBound()) m_request.Invoke(code, std::move(text), L"", L"");
}

// "号机" at 360 stands just behind the seat edit, which ends at 295 + 60 = 355, and is shown
// together with it.
void CastBottomPanel::OnPaint(UICanvas& canvas) {
  canvas.FillRect(0xFFFFFFFF, 0, 0, GetWidth(), GetHeight());
  Gdiplus::Font* font = CreateUIFont(12, false);
  const struct {
    const wchar_t* text;
    int x, y, width;
    bool shown;
  } labels[] = {{L"文字播放:", 25, 20, 72, true},
                {L"请", 25, 55, 16, true},
                {L"到", 160, 55, 16, true},
                {L"号机", 360, 55, 50, !m_seatRowHidden}};
  for (const auto& label : labels)
    if (label.shown)
      canvas.DrawText(LangTable::GetText(label.text), 0xFF161319, kTextVCenter | kTextEllipsis, label.x, label.y,
                      label.width, 20, font);
  delete font;
}

// The base goes first, while the panel's references still hold the controls; they are let go after
// it.
void CastBottomPanel::Destroy() {
  UIView::Destroy();
  m_textCombo = nullptr;
  m_calleeCombo = nullptr;
  m_destinationCombo = nullptr;
  m_seatEdit = nullptr;
  m_deleteButton = nullptr;
  m_playButton = nullptr;
  m_callButton = nullptr;
  m_idleSeatButton = nullptr;
}
