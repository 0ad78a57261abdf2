/*
 * Drives a four-field address control inside a real frame and checks what the fields hold, where
 * they sit and which of them has the focus. The fixture builds frame and control anew for each
 * test. Typed characters go to whichever view has the focus at that moment, while the key, paste
 * and mouse tests call a field's handlers directly and then read back the texts, the focus or the
 * selection. The splitter test needs no window.
 */
#include <ui/ip_address.h>

#include <string>
#include <vector>

#include "frame_fixture.h"
#include "keys_and_clipboard.h"

namespace {

class IpAddress : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    frame = MakeFrame(300, 100);
    ip = frame->Add<UIIPAdressCtrl>(1, 10, 10, 150, 24);
  }
  // The control goes before the base tears down the frame. One test destroys the control itself,
  // so Destroy runs twice there and has to bear it.
  void TearDown() override {
    ip->Destroy();
    ip.Reset();
    FrameTest::TearDown();
  }
  std::vector<std::wstring> Fields() const {
    std::vector<std::wstring> out;
    for (int k = 1; k <= 4; ++k) out.push_back(ip->GetField(k)->GetText());
    return out;
  }
  UIView* Focus() const { return frame->GetFocusView().get(); }
  void TypeInto(int field, const std::wstring& text) {
    frame->SetFocusView(ip->GetField(field));
    // The focus is looked up again for each character, because typing can move it. The cast is
    // unchecked: the focused view has to be one of the four fields.
    for (wchar_t c : text) static_cast<UIIPEdit*>(Focus())->OnChar(std::wstring(1, c));
  }

  UIRefPtr<UIIPAdressCtrl> ip;
};

TEST(SplitAddress, StopsAtTheFirstPartThatIsNoOctet) {
  struct Case {
    std::wstring text;
    std::vector<std::wstring> parts;
  } cases[] = {
      {L"1.2.3.4", {L"1", L"2", L"3", L"4"}},
      {L"1.2.3.4.x", {L"1", L"2", L"3", L"4"}},
      {L"192.168.001.010", {L"192", L"168", L"1", L"10"}},
      {L"1.", {L"1"}},
      {L"1..2", {L"1"}},
      {L"", {}},
      {L"abc", {}},
      {L"1234.1.1.1", {}},
      {L"10.300.1.1", {L"10"}},  // above 255 is no octet
      {L"255.0.0.256", {L"255", L"0", L"0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitAddress(c.text), c.parts) << std::string(c.text.begin(), c.text.end());
}

TEST_F(IpAddress, FieldsAndDotsTakeTheirPlacesAtThePaint) {
  UICanvas canvas(150, 24);
  ip->OnPaint(canvas);
  std::vector<int> xs, widths;
  for (int k = 1; k <= 4; ++k) xs.push_back(ip->GetField(k)->GetX()), widths.push_back(ip->GetField(k)->GetWidth());
  // Fields start 40 apart and end at the next dot or one pixel before it: 0 + 29 before the dot at
  // 30, 40 + 30 at the dot at 70. The last ends at 149 of 150.
  EXPECT_EQ(xs, (std::vector<int>{0, 40, 80, 120}));
  EXPECT_EQ(widths, (std::vector<int>{29, 30, 29, 29}));
  std::vector<int> dots;
  // Ids from 3008 up count as dots, so the fields must keep lower ids.
  for (const UIRefPtr<UIView>& child : ip->GetChildren())
    if (child->GetId() >= 3008) dots.push_back(child->GetX());
  EXPECT_EQ(dots, (std::vector<int>{30, 70, 110}));
}

TEST_F(IpAddress, TypingMovesOnAndRefusesWhatIsNoOctet) {
  TypeInto(1, L"1921");
  EXPECT_EQ(Fields(), (std::vector<std::wstring>{L"192", L"1", L"", L""}));
  EXPECT_EQ(Focus(), ip->GetField(2));
  // The period arrives as a character here, not as a key: it must leave the focus in field 3, or
  // the 9 would land in field 4.
  TypeInto(3, L"a.9");
  EXPECT_EQ(ip->GetField(3)->GetText(), L"9") << "digits only";
  TypeInto(4, L"256");
  EXPECT_EQ(ip->GetField(4)->GetText(), L"25") << "a value above 255 is refused where it is typed";
}

TEST_F(IpAddress, KeysPassTheFocusToTheNeighbours) {
  ip->SetAddress(L"192.168.1.2");
  struct Case {
    int field;
    int caret;
    UINT key;
    int focus;
  } cases[] = {
      {3, 0, VK_BACK, 2},  {1, 0, VK_LEFT, 1},  {2, 0, VK_LEFT, 1},
      {2, 3, VK_RIGHT, 3}, {4, 1, VK_RIGHT, 4}, {1, 3, 0xBE, 2},  // the period key with text selects the next field
  };
  for (const Case& c : cases) {
    frame->SetFocusView(ip->GetField(c.field));
    ip->GetField(c.field)->SetCaret(c.caret);
    ip->GetField(c.field)->OnKeyDown(c.key);
    EXPECT_EQ(Focus(), ip->GetField(c.focus)) << c.field << " key " << c.key;
  }
  // This reads what the last row left: the period key selected all three digits of 168. A row
  // added after it could change that.
  EXPECT_EQ(ip->GetField(2)->GetSelStart(), 0);
  EXPECT_EQ(ip->GetField(2)->GetSelEnd(), 3);
  ip->GetField(3)->SetText(L"");
  frame->SetFocusView(ip->GetField(3));
  ip->GetField(3)->OnKeyDown(0xBE);
  EXPECT_EQ(Focus(), ip->GetField(3)) << "an empty field keeps the focus";
}

TEST_F(IpAddress, PasteFillsOneOrAllFieldsAndRefusesTheRest) {
  // A whole address fills all four fields whichever field takes the paste; a single octet fills
  // its own field only. 1.2 is neither, so the old texts stay.
  struct Case {
    std::wstring clip;
    int field;
    std::vector<std::wstring> want;
  } cases[] = {
      {L"10.0.0.1", 3, {L"10", L"0", L"0", L"1"}},
      {L"7", 2, {L"1", L"7", L"3", L"4"}},
      {L"1.2", 2, {L"1", L"2", L"3", L"4"}},
      {L"abc", 2, {L"1", L"2", L"3", L"4"}},
      {L"300", 2, {L"1", L"2", L"3", L"4"}},                // no octet
      {L"1.2.3.4.5.6.7.8.9", 1, {L"1", L"2", L"3", L"4"}},  // 16 characters or more
  };
  int changes = 0;
  struct Counter {
    int* n;
    void Bump() { ++*n; }
  } counter{&changes};
  for (const Case& c : cases) {
    ip->SetAddress(L"1.2.3.4");
    UIIPEdit* field = ip->GetField(c.field);
    field->SetChangeDelegate(UIDelegate<>(&counter, &Counter::Bump));
    changes = 0;
    ASSERT_TRUE(SetClipboardText(c.clip));
    field->Paste();
    EXPECT_EQ(Fields(), c.want) << std::string(c.clip.begin(), c.clip.end());
    EXPECT_GE(changes, 1) << "the change delegate runs even when nothing was pasted";
    // The counter lives on this test's stack and the control lives until TearDown, so the delegate
    // must not stay attached.
    field->SetChangeDelegate({});
  }
}

TEST_F(IpAddress, SetAndGetAddress) {
  ip->SetAddress(L"192.168.1.2");
  EXPECT_EQ(ip->GetAddress(), L"192.168.1.2");
  // Three parts are refused, and so is an address with one bad part: the fields before the 999 are
  // not changed either.
  ip->SetAddress(L"192.168.1");
  ip->SetAddress(L"10.0.0.999");
  EXPECT_EQ(ip->GetAddress(), L"192.168.1.2");
  ip->GetField(2)->SetText(L"1000");
  ip->GetField(2)->SetText(L"x");
  EXPECT_EQ(ip->GetAddress(), L"192.168.1.2");
  ip->SetFocus();
  EXPECT_EQ(Focus(), ip->GetField(1));
}

TEST_F(IpAddress, DestroyBreaksTheFieldsCircle) {
  UIRefPtr<UIIPEdit> field(ip->GetField(2));
  ip->Destroy();
  EXPECT_EQ(field->GetRefCount(), 1) << "only this test still holds the field";
}

TEST_F(IpAddress, APressClearsTheOtherFieldsSelection) {
  ip->SetAddress(L"1.2.3.4");
  ip->GetField(1)->SetSelection(0, 1);
  ip->GetField(2)->OnLButtonDown(2, 2);
  EXPECT_EQ(ip->GetField(1)->GetSelStart(), -1);
}

}  // namespace
