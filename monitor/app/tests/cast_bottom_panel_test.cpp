// The text-play and voice-call strip below the seat-call page: what each action hands the page,
// what it keeps in the text-voice table and offers again in the text combo, and what it refuses.
#include "console_fixture.h"

#include <cast/cast_bottom_panel.h>
#include <shell/console_messages.h>

#include <ui/combo_box.h>
#include <ui/edit.h>

#include <string>
#include <vector>

namespace {

// One request as the panel hands it over. For a played text the strings are the text, its id and a
// further non-empty value; for a spoken call they are the sentence, the seat number and the words
// after it.
struct Sent {
  int code;
  std::wstring text1, text2, text3;
};

// Puts the panel in a bare frame without the main view. Record stands in the page's place and
// keeps the requests in order, so tests call the panel's handlers directly and then look at sent
// and the context's table.
class CastBottomPanelTest : public ConsoleFixture {
 protected:
  void SetUp() override {
    ConsoleFixture::SetUp();
    frame = UIRefPtr<UIFrame>(new UIFrame());
    panel = UIRefPtr<CastBottomPanel>(new CastBottomPanel(frame, 1600, context->textVoices, context->idleSeats));
    panel->SetAnchors(0, 0, -1, -1, CastBottomPanel::kWidth, CastBottomPanel::kHeight);
    panel->m_request = CastBottomPanel::Request(this, &CastBottomPanelTest::Record);
    ASSERT_TRUE(frame->Create(0, 0, 800, 100, L"panel", WS_POPUP | WS_VISIBLE, 0));
  }
  void TearDown() override {
    DestroyWindow(frame->m_hWnd);
    ConsoleFixture::TearDown();
  }
  void Record(int code, std::wstring text1, std::wstring text2, std::wstring text3) {
    sent.push_back({code, text1, text2, text3});
  }
  // The texts in the combo's drop-down list, in list order; the text in its input field is not
  // among them unless it was kept.
  std::vector<std::wstring> Offered() {
    std::vector<std::wstring> texts;
    for (const ComboxItem& item : panel->m_textCombo->GetList()->GetItems()) texts.push_back(item.text);
    return texts;
  }

  UIRefPtr<UIFrame> frame;
  UIRefPtr<CastBottomPanel> panel;
  std::vector<Sent> sent;
};

TEST_F(CastBottomPanelTest, PlayingATextKeepsItOffersItAgainAndReusesItsId) {
  panel->m_textCombo->SetText(L"Hello");
  panel->OnPlayText();
  // Differs only in case, so it keeps id 1 and its place in the list but replaces the spelling
  // offered there; the next text gets id 2.
  panel->m_textCombo->SetText(L"HELLO");
  panel->OnPlayText();
  panel->m_textCombo->SetText(L"请安静");
  panel->OnPlayText();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].code, REQ_PLAY_TEXT);
  EXPECT_EQ(sent[0].text1, L"Hello");
  EXPECT_EQ(sent[0].text2, L"1");
  EXPECT_EQ(sent[1].text2, L"1");  // the same text ignoring case
  EXPECT_EQ(sent[2].text2, L"2");
  EXPECT_FALSE(sent[0].text3.empty());
  EXPECT_NE(sent[0].text3, sent[2].text3);
  EXPECT_EQ(Offered(), (std::vector<std::wstring>{L"HELLO", L"请安静"}));
  EXPECT_EQ(panel->m_textCombo->GetText(), L"请安静");  // the typed text stays
}

TEST_F(CastBottomPanelTest, AnEmptyTextOrTheHintIsRefusedAndNothingIsSent) {
  // The hint counts as no text even though the field really holds it.
  for (const wchar_t* text : {L"", L"最多可输入60个汉字"}) {
    panel->m_textCombo->SetText(text);
    std::wstring shown;
    // Must come before OnPlayText, which does not return until the box is closed.
    CloseNextMessageBox(shown);
    panel->OnPlayText();
    EXPECT_EQ(shown, L"文字内容不能为空!") << text;
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(context->textVoices.Copy().empty());
}

TEST_F(CastBottomPanelTest, DeletingRemovesAKeptTextAndLeavesAnUnknownOneAlone) {
  panel->m_textCombo->SetText(L"unknown");
  // A text that is not in the table sends nothing and stays in the field, while deleting a kept
  // one also clears the field.
  panel->OnDeleteTextVoice();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(panel->m_textCombo->GetText(), L"unknown");

  panel->m_textCombo->SetText(L"kept");
  panel->OnPlayText();
  // Works on "kept" without setting it again, because playing leaves the text in the field. The
  // play is request 0, so the deletion is request 1, with the id the play was given.
  panel->OnDeleteTextVoice();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].code, REQ_DEL_TEXT_VOICE);
  EXPECT_EQ(sent[1].text1, L"kept");
  EXPECT_EQ(sent[1].text2, L"1");
  EXPECT_TRUE(context->textVoices.Copy().empty());
  EXPECT_TRUE(Offered().empty());
  EXPECT_EQ(panel->m_textCombo->GetText(), L"");
}

// For a seat the sentence stops at "请网管到", and the number and "号机" travel beside it: with 12 the
// parts make "请网管到12号机". The fixed places stand in the sentence itself and leave the number empty.
TEST_F(CastBottomPanelTest, TheCallSentenceFollowsTheDestination) {
  const struct {
    const wchar_t* callee;
    const wchar_t* destination;
    const wchar_t* seat;
    const wchar_t* sentence;  // null: refused with the message
    const wchar_t* sentSeat;
    const wchar_t* refusal;
  } cases[] = {
      {L"网管", L"服务台", L"12", L"请网管到服务台", L"", nullptr},  // the hidden seat number is not sent
      {L"领班", L"控制台", L"", L"请领班到控制台", L"", nullptr},
      {L"网管", L"客户机", L"12", L"请网管到", L"12", nullptr},
      {L"网管", L"客户机", L"", nullptr, nullptr, L"客户机号码不能为空"},
  };
  for (const auto& c : cases) {
    // Emptied each round, so that request 0 is this case's own.
    sent.clear();
    panel->m_calleeCombo->OnMenuSelect(0, c.callee);
    panel->m_destinationCombo->OnMenuSelect(0, c.destination);
    EXPECT_EQ(panel->m_seatEdit->IsVisible(), std::wstring(c.destination) == L"客户机");
    // Set even while the field is hidden, which shows in the first case that a leftover 12 is not
    // sent.
    panel->m_seatEdit->SetText(c.seat);
    std::wstring shown;
    // Armed only where a refusal is expected, since the other cases open no box for it to close.
    if (c.refusal) CloseNextMessageBox(shown);
    panel->OnCallVoice();
    if (c.refusal) {
      EXPECT_EQ(shown, c.refusal);
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << c.destination;
    EXPECT_EQ(sent[0].code, REQ_CALL_VOICE);
    EXPECT_EQ(sent[0].text1, c.sentence);
    EXPECT_EQ(sent[0].text2, c.sentSeat);
    EXPECT_EQ(sent[0].text3, L"号机");
  }
}

}  // namespace
