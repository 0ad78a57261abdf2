/*
 * Drives a rich edit through its own calls and through injected keys, then reads back its text,
 * caret, selection, laid-out lines and painted pixels. A fixed measurer stands in for real fonts,
 * so the expected line breaks and caret positions can be worked out by hand. The fixture gives the
 * edit the frame's focus, and the key tests inject their chords on that basis. Text goes in only
 * up to the capacity, so a test sets one before it inserts. Two tests add a second, styled edit to
 * the same frame and destroy it themselves.
 */
#include <gdiplus/text_measurer.h>
#include <ui/rich_edit.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "control_pixels.h"
#include "frame_fixture.h"
#include "keys_and_clipboard.h"

namespace {

// A 100 x 50 edit: text rectangle (3, 3, 94, 44), wrap width 86. Characters below 0x80 are 6
// pixels wide, others 12, a line of text 16 high (a newline alone measures two lines: 32).
class RichEdits : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    frame = MakeFrame(300, 100);
    edit = frame->Add<UIRichEdit>(1, 10, 10, 100, 50);
    frame->SetFocusView(edit.get());
  }
  void TearDown() override {
    edit->Destroy();
    edit.Reset();
    FrameTest::TearDown();
  }
  // The capacity is set first because insertion drops whatever does not fit. The text goes in at
  // the caret and nothing is cleared, so a test that fills in a loop clears the edit before each
  // round.
  void Fill(const std::wstring& text, int capacity = 100) {
    edit->SetCapacity(capacity);
    edit->SetEditable(1);
    edit->InsertText(text);
  }
  // Pumps after injecting, so the edit has handled the key before the caller reads its state.
  static void Key(UINT vk, bool shift = false, bool ctrl = false) {
    InjectChord(vk, shift, ctrl);
    Pump();
  }
  // ASSERT_TRUE needs a function returning void and leaves only this helper: a failed write marks
  // the test as failed, but the test body goes on.
  static void SetClipboard(const std::wstring& text) { ASSERT_TRUE(SetClipboardText(text)); }
  static std::wstring Clipboard() { return ClipboardText(); }
  // Flattens each line to {first, end, height} so a whole layout compares in one expression. The
  // end is exclusive: {0, 14, 16} holds items 0 to 13.
  std::vector<std::vector<int>> Lines() const {
    std::vector<std::vector<int>> lines;
    for (const RichTextLine& l : edit->GetLines()) lines.push_back({l.first, l.end, l.height});
    return lines;
  }

  // Must stay above scope, which is built from it: members are destroyed in reverse order, so the
  // measurer outlives the scope that refers to it. Both exist before SetUp creates the edit.
  Gdiplus::FixedTextMeasurer metrics{6, 12, 16};
  Gdiplus::ScopedTextMeasurer scope{metrics};
  UIRefPtr<UIRichEdit> edit;
};

}  // namespace

TEST_F(RichEdits, InsertionStopsAtTheCapacity) {
  struct Case {
    int capacity;
    std::wstring before, inserted, after;
  } cases[] = {
      {0, L"", L"abc", L""},  // a new edit takes nothing until its capacity is set
      {5, L"abc", L"0123456789", L"abc01"},
      {5, L"abcde", L"x", L"abcde"},
  };
  for (const Case& c : cases) {
    edit->Clear();
    // The starting text goes in under a roomy capacity, so the capacity under test limits only the
    // second insertion. With 5 and "abc" there is room for two more items, hence "abc01".
    edit->SetCapacity(100);
    edit->InsertText(c.before);
    edit->SetCapacity(c.capacity);
    edit->InsertText(c.inserted);
    EXPECT_EQ(edit->GetText(), c.after) << c.capacity;
  }
}

TEST_F(RichEdits, NewItemsTakeTheLookOfTheirNeighbour) {
  edit->SetTextColor(0xffff0000);
  Fill(L"ab");
  edit->SetTextColor(0xff0000ff);
  edit->SetFontSize(20);
  // The settings are now blue and 20, yet 'c' copies red and 14 from the 'b' before it, while the
  // newline takes the current settings. At index 0 nothing stands before 'z', so it matches the
  // 'a' that follows.
  edit->InsertText(L"c\n");
  edit->SetCaret(0);
  edit->InsertText(L"z");
  struct Expected {
    wchar_t c;
    unsigned color;
    int size;
  } expected[] = {{L'z', 0xffff0000, 14},
                  {L'a', 0xffff0000, 14},
                  {L'b', 0xffff0000, 14},
                  {L'c', 0xffff0000, 14},
                  {L'\n', 0xff0000ff, 20}};
  ASSERT_EQ(edit->GetItems().size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(edit->GetItems()[i].text, std::wstring(1, expected[i].c));
    EXPECT_EQ(edit->GetItems()[i].color, expected[i].color) << i;
    EXPECT_EQ(edit->GetItems()[i].fontSize, expected[i].size) << i;
    EXPECT_EQ(edit->GetItems()[i].fontFamily, L"Microsoft YaHei");
  }
}

TEST_F(RichEdits, WrapsByWidthAndNewlinesEndTheirLine) {
  // Fourteen characters take 14 * 6 = 84 of the 86 pixels and a fifteenth would need 90, so the
  // remaining six start a second line.
  Fill(std::wstring(20, L'a'));
  EXPECT_EQ(Lines(), (std::vector<std::vector<int>>{{0, 14, 16}, {14, 20, 16}}));
  edit->Clear();
  // A newline belongs to the line it ends, which is why the lines are 0 to 3 and 3 to 6, and it
  // raises that line's height to 32. No empty third line follows the last newline.
  edit->InsertText(L"ab\ncd\n");
  EXPECT_EQ(Lines(), (std::vector<std::vector<int>>{{0, 3, 32}, {3, 6, 32}}));
  EXPECT_EQ(edit->GetScroll()->GetContentHeight(), 64);
  // The page is the height of the text rectangle, 44, not the 50 of the whole edit.
  EXPECT_EQ(edit->GetScroll()->GetPageHeight(), 44);
  // A character wider than the wrap width stands alone on its line.
  edit->SetRect(10, 10, 20, 50);
  // At a width of 20 the wrap width is 20 - 14 = 6. The 12-pixel characters still get a line each
  // instead of being put off forever, and the 'a' fills a third line exactly.
  edit->Clear();
  edit->InsertText(L"汉汉a");
  EXPECT_EQ(Lines(), (std::vector<std::vector<int>>{{0, 1, 16}, {1, 2, 16}, {2, 3, 16}}));
}

TEST_F(RichEdits, HitTestFindsTheCaretIndex) {
  // An edit without text answers -2, which no caret index can be confused with.
  EXPECT_EQ(edit->HitTest(10, 10), -2);
  Fill(L"ab\ncd");
  struct Case {
    int x, y, index;
  } cases[] = {
      {10, 1, 0},                                      // the margin above the first line
      {4, 8, 0},   {8, 8, 1}, {11, 8, 1}, {50, 8, 2},  // a newline answers its own index
      {50, 40, 5},                                     // past the end of the last line (3 + 32 to 3 + 48)
      {50, 52, 4},                                     // below every line: before the last item
  };
  // The nearer edge of a character wins. At x = 8 the point is 5 pixels into the text, past the
  // middle of 'a' (0 to 6), so the answer is 1; at x = 11 it is 8 pixels in, before the middle of
  // 'b' at 9, so the answer is still 1.
  for (const Case& c : cases) EXPECT_EQ(edit->HitTest(c.x, c.y), c.index) << c.x << "," << c.y;
  edit->SetCaret(4);
  EXPECT_EQ(edit->CaretPosition().x, 3 + 6);
  // The y is the bottom of the caret's line: the top margin 3, the first line's 32, then the
  // second line's own 16.
  EXPECT_EQ(edit->CaretPosition().y, 3 + 32 + 16);
}

// Checks text, caret and selection after one key from a given state. A selection of -1, -1 means
// none, and its end is exclusive, so 1, 3 in "abc" covers 'b' and 'c'.
TEST_F(RichEdits, KeyboardTable) {
  struct Case {
    std::wstring text;
    int caret, selStart, selEnd;
    UINT key;
    bool shift, ctrl;
    std::wstring after;
    int caretAfter, selStartAfter, selEndAfter;
  } cases[] = {
      {L"ab\n", 2, -1, -1, VK_RIGHT, false, false, L"ab\n", 2, -1, -1},  // never past the closing newline
      {L"abc", 2, -1, -1, VK_RIGHT, false, false, L"abc", 3, -1, -1},
      {L"abc", 2, -1, -1, VK_DELETE, false, false, L"abc", 2, -1, -1},  // the last item stays
      {L"abc", 1, -1, -1, VK_DELETE, false, false, L"ac", 1, -1, -1},
      {L"abc", 2, -1, -1, VK_BACK, false, false, L"ac", 1, -1, -1},
      {L"abc", 1, 1, 3, VK_BACK, false, false, L"a", 1, -1, -1},
      {L"abc", 2, -1, -1, VK_LEFT, true, false, L"abc", 1, 1, 2},
      {L"abc", 1, 1, 2, VK_RIGHT, true, false, L"abc", 2, -1, -1},  // the ends meet: no selection
      {L"abcd", 1, -1, -1, VK_RIGHT, true, false, L"abcd", 2, 1, 2},
      {L"ab\ncd", 3, -1, -1, VK_UP, false, false, L"ab\ncd", 0, -1, -1},  // column 0 of line 2 -> 0
      {L"ab\ncd", 1, -1, -1, VK_DOWN, false, false, L"ab\ncd", 4, -1, -1},
      {L"ab\ncd\n", 2, -1, -1, VK_DOWN, false, false, L"ab\ncd\n", 5, -1, -1},  // before the newline
      {L"abc", 1, -1, -1, 'A', false, true, L"abc", 1, 0, 2},                   // all but the last item
      {L"abc", 1, 0, 2, VK_ESCAPE, false, false, L"abc", 1, -1, -1},
      {L"ab", 2, -1, -1, VK_RETURN, false, false, L"ab\n", 3, -1, -1},
  };
  for (const Case& c : cases) {
    // One edit serves all rows, so the text of the row before has to go first.
    edit->Clear();
    Fill(c.text);
    edit->SetCaret(c.caret), edit->SetSelection(c.selStart, c.selEnd);
    Key(c.key, c.shift, c.ctrl);
    EXPECT_EQ(edit->GetText(), c.after) << c.key;
    EXPECT_EQ((std::vector<int>{edit->GetCaret(), edit->GetSelStart(), edit->GetSelEnd()}),
              (std::vector<int>{c.caretAfter, c.selStartAfter, c.selEndAfter}))
        << "key " << c.key << " on " << c.text.size();
  }
}

TEST_F(RichEdits, ReadOnlyIgnoresEditingKeysAndTyping) {
  Fill(L"abc");
  edit->SetEditable(0);
  edit->SetCaret(1);
  for (UINT key : {VK_BACK, VK_DELETE, VK_RETURN}) Key(key);
  edit->OnChar(L"x");
  EXPECT_EQ(edit->GetText(), L"abc");
  // Being read-only blocks changes to the text, not movement: the caret still goes from 1 to 2.
  Key(VK_RIGHT);
  EXPECT_EQ(edit->GetCaret(), 2);
}

TEST_F(RichEdits, ClipboardCopyCutAndPaste) {
  Fill(std::wstring(14, L'a') + L"bb");
  SetClipboard(L"old");
  // Copying without a selection still writes to the clipboard, so "old" is replaced by the empty
  // text.
  Key('C', false, true);
  EXPECT_EQ(Clipboard(), L"") << "no selection copies the empty text";
  edit->SetSelection(0, 3);
  // Sixteen items wrapped after the fourteenth; the thirteen left need 78 pixels and fit on one
  // line.
  Key('X', false, true);
  EXPECT_EQ(Clipboard(), L"aaa");
  EXPECT_EQ(Lines(), (std::vector<std::vector<int>>{{0, 13, 16}})) << "the rest wraps again at once";
  SetClipboard(L"x\ry");
  edit->SetCaret(0);
  Key('V', false, true);
  // The carriage return is kept as it is, and the caret at 0 puts the pasted text before the
  // eleven remaining 'a's.
  EXPECT_EQ(edit->GetText(), L"x\ry" + std::wstring(11, L'a') + L"bb");
}

TEST_F(RichEdits, PaintsSelectionAndCaretOnlyWhenEditable) {
  Fill(L"a  c");
  edit->SetSelection(0, 1), edit->SetCaret(2);  // the caret stands between the blanks
  edit->SetBorder(1);
  edit->SetBorderColor(0xff00ff00);
  struct Case {
    BYTE editable;
    Gdiplus::ARGB selection, caret;
  } cases[] = {{1, 0xff3399ff, 0xff000000}, {0, 0, 0}};
  for (const Case& c : cases) {
    edit->SetEditable(c.editable);
    // A fresh canvas for each case keeps the selection and caret of the editable case out of the
    // read-only one, where both pixels must stay 0. The caret at index 2 is drawn at x = 3 + 2 * 6
    // = 15.
    UICanvas canvas(100, 50);
    edit->OnPaint(canvas);
    EXPECT_EQ(PixelAt(canvas, 0, 0), 0xff00ff00u);
    EXPECT_EQ(PixelAt(canvas, 3, 4), c.selection) << int(c.editable);
    EXPECT_EQ(PixelAt(canvas, 15, 10), c.caret) << int(c.editable);
  }
}

TEST_F(RichEdits, PasteThatCannotOpenTheClipboardLeavesTextAndLinesInStep) {
  Fill(L"abcdef");
  edit->SetSelection(1, 4);
  SetClipboard(L"xy");
  // The first promise holds Paste back until the other thread has the clipboard open; the second
  // keeps it open until Paste has returned. The thread is joined before the promises it uses by
  // reference go out of scope.
  std::promise<void> opened, done;
  std::thread holder([&] {
    ASSERT_TRUE(OpenClipboard(nullptr));
    opened.set_value();
    done.get_future().wait();
    CloseClipboard();
  });
  opened.get_future().wait();
  edit->Paste();
  done.set_value();
  holder.join();
  EXPECT_EQ(edit->GetText(), L"abcdef") << "nothing pasted, nothing deleted";
  ASSERT_FALSE(edit->GetLines().empty());
  // The last line must end at the item count. Had the selection been deleted before the clipboard
  // was opened, the lines could point past the items that are left.
  EXPECT_EQ(edit->GetLines().back().end, static_cast<int>(edit->GetItems().size()));
  edit->SetSelection(0, 6);
  edit->DeleteSelection();
  EXPECT_TRUE(Lines().empty() || Lines().back()[1] == 0) << "a deletion lays the items out again";
}

TEST_F(RichEdits, StyledEditAppendsOneLineBreakAndResetsTheSelectionSize) {
  UIRefPtr<UIRichEditEx> styled(frame->Add<UIRichEditEx>(2, 10, 10, 100, 50));
  styled->SetCapacity(3);
  styled->SetEditable(true);
  styled->SetFontSize(20);
  styled->InsertText(L"abc");
  // The three items already fill the capacity, so the break is let in beyond it. The second call
  // finds a break at the end and adds nothing.
  styled->AppendLineBreak();
  styled->AppendLineBreak();
  ASSERT_EQ(styled->GetItems().size(), 4u) << "one break, past the capacity";
  EXPECT_EQ(styled->GetItems().back().text, L"\n");
  EXPECT_EQ(styled->GetCaret(), 3) << "the caret stays";

  EXPECT_FALSE(styled->ResetSelectionFontSize());
  EXPECT_EQ(styled->GetItems()[0].fontSize, 20);
  styled->SetSelection(0, 2);
  EXPECT_TRUE(styled->ResetSelectionFontSize());
  std::vector<int> sizes;
  for (const RichTextItem& item : styled->GetItems()) sizes.push_back(item.fontSize);
  // Only the selected items 0 and 1 return to 14. The 'c' and the line break keep 20.
  EXPECT_EQ(sizes, (std::vector<int>{14, 14, 20, 20}));
  styled->Destroy();
}

TEST_F(RichEdits, StyledEditBlinksAfterAPressAndDrawsNoCaretWithoutTheFocus) {
  UIRefPtr<UIRichEditEx> styled(frame->Add<UIRichEditEx>(2, 10, 10, 100, 50));
  styled->SetEditable(true);
  // Paints over grey so that three results can be told apart at the caret's place: white and black
  // for the two blink phases, grey for no caret.
  auto caretShown = [&] {
    UICanvas canvas(100, 50);
    canvas.FillRect(0xff808080, 0, 0, 100, 50);
    styled->OnPaint(canvas);
    Gdiplus::Color c;
    canvas.GetBitmap()->GetPixel(3, 3 + 9, &c);
    return c.GetValue();
  };
  frame->SetFocusView(styled.get());
  EXPECT_TRUE(styled->IsFocused());
  EXPECT_EQ(caretShown(), 0xffffffffu) << "an empty box shows its caret at the top-left, white before the blink";
  styled->OnLButtonDown(5, 5);
  EXPECT_TRUE(styled->IsBlinking());
  ClockAdvance(500);
  Pump();
  EXPECT_TRUE(styled->GetCaretPhase());
  EXPECT_EQ(caretShown(), 0xff000000u);
  frame->SetFocusView(edit.get());
  EXPECT_EQ(caretShown(), 0xff808080u) << "no caret without the focus";
  // The phase flips back to false although no caret is drawn, so the blinking does not depend on
  // the focus.
  ClockAdvance(500);
  Pump();
  EXPECT_FALSE(styled->GetCaretPhase()) << "the timer still runs";
  styled->OnMouseMove(5, 5);
  EXPECT_FALSE(styled->IsBlinking()) << "a move over a box without lines stops the blinking";
  styled->Destroy();
}
