/*
 * Tests the line edits UIEditEx, UIEdit and UIEditEx2 in a real frame: their text, caret,
 * selection, clipboard use and painting. Input comes in two ways. Key and Type inject it and pump
 * the messages, so it goes to whichever edit has the focus, while other calls go straight to a
 * handler such as OnKeyDown or OnChar. Throughout, a selection of -1, -1 means none and a limit of
 * -1 means no limit. An edit that a test adds itself is destroyed by that test, since TearDown
 * handles just the two members.
 */
#include <ui/edit.h>
#include <ui/window_utils.h>
#include <win/clipboard.h>
#include <win/clock.h>
#include <win/display.h>
#include <win/input.h>

#include <functional>
#include <numeric>
#include <string>

#include "frame_fixture.h"
#include "keys_and_clipboard.h"

namespace {

// Holds two edits, one above the other in the same frame, so that tests can move the focus between
// them.
class Edits : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    frame = MakeFrame(300, 100);
    edit = frame->Add<UIEditEx>(1, 10, 10, 200, 30);
    plain = frame->Add<UIEdit>(2, 10, 50, 200, 30);
  }
  void TearDown() override {
    edit->Destroy();
    plain->Destroy();
    edit.Reset();
    plain.Reset();
    FrameTest::TearDown();
  }

  // Gives the edit the frame's focus as a press would, with the caret at the end.
  void Focus(UILineEdit* e) {
    frame->SetFocusView(e);
    e->SetCaret(static_cast<int>(e->GetText().size()));
  }
  static void Key(UINT vk, bool shift = false, bool ctrl = false) {
    // The chord is only queued by the injection; Pump has to run before the edit's state is read.
    InjectChord(vk, shift, ctrl);
    Pump();
  }
  static void Type(const std::wstring& text) {
    win::InjectText(text);
    Pump();
  }
  static void SetClipboard(const std::wstring& text) { ASSERT_TRUE(SetClipboardText(text)); }
  static std::wstring Clipboard() { return ClipboardText(); }
  // Routes the edit's change and enter delegates into changes and enters. The counters are members
  // because the delegates keep pointing at them after this returns. Calling it does not set the
  // counts to 0, and SetText counts as a change too, so tests reset changes just before the step
  // they measure.
  void Counting(UILineEdit* e) {
    counter = {&changes};
    e->SetChangeDelegate(UIDelegate<>(&counter, &Counter::Bump));
    enterCounter = {&enters};
    e->SetEnterDelegate(UIDelegate<>(&enterCounter, &Counter::Bump));
  }

  struct Counter {
    int* n = nullptr;
    void Bump() { ++*n; }
  } counter, enterCounter;
  int changes = 0, enters = 0;
  UIRefPtr<UIEditEx> edit;
  UIRefPtr<UIEdit> plain;
};

TEST_F(Edits, TypingHonoursLimitSelectionAndRejectedCharacters) {
  struct Case {
    const wchar_t* text;
    int limit, selStart, selEnd;
    const wchar_t* typed;
    const wchar_t* want;
  } cases[] = {
      {L"123456789012345", 15, -1, -1, L"x", L"123456789012345"},  // full
      {L"123456789012345", 15, 2, 5, L"x", L"12x6789012345"},      // the selection makes room
      {L"ab", -1, -1, -1, L".", L"ab"},                            // a period never arrives by typing
      {L"ab", -1, -1, -1, L"cd", L"abcd"},
      {L"", 3, -1, -1, L"abcdef", L"abc"},
  };
  for (const Case& c : cases) {
    edit->SetText(c.text);
    edit->SetLimit(c.limit);
    Focus(edit.get());
    edit->SetSelection(c.selStart, c.selEnd);
    // The caret is put at the selection's end, as Focus left it at the end of the text.
    if (c.selStart >= 0) edit->SetCaret(c.selEnd);
    Type(c.typed);
    // In the second case the text is full at 15, but the three selected characters go first: 15 -
    // 3 + 1 = 13. In the last one six characters are typed and the limit of 3 drops the rest.
    EXPECT_EQ(edit->GetText(), c.want) << c.text << " + " << c.typed;
  }
  edit->SetEditable(false);
  Type(L"z");
  EXPECT_EQ(edit->GetText(), L"abc");
}

TEST_F(Edits, PasteCleansTheTextAndCutsAtTheLimitOfTheWholeText) {
  struct Case {
    const wchar_t* text;
    int caret, limit;
    const wchar_t* clip;
    const wchar_t* want;
    int wantCaret;
  } cases[] = {
      {L"", 0, -1, L"a\tb\r\nc", L"abc", 3},
      {L"xyz", 0, 5, L"ab", L"abxyz", 5},
      {L"xyz", 0, 5, L"abc", L"abcxy", 5},
      {L"ab", 1, -1, L"1.2", L"a1.2b", 4},  // a period can come by pasting
  };
  Counting(edit.get());
  for (const Case& c : cases) {
    edit->SetText(c.text);
    edit->SetLimit(c.limit);
    edit->SetCaret(c.caret);
    SetClipboard(c.clip);
    changes = 0;
    edit->Paste();
    EXPECT_EQ(edit->GetText(), c.want) << c.clip;
    EXPECT_EQ(edit->GetCaret(), c.wantCaret) << c.clip;
    // A paste reports one change, however many characters it brings.
    EXPECT_EQ(changes, 1);
  }
}

TEST_F(Edits, CopyCutAndTheirEdges) {
  Focus(edit.get());
  edit->SetText(L"secret");
  // With a known text there first, an emptied clipboard can be told from one that the copy left
  // alone.
  SetClipboard(L"old");
  Key('C', false, true);
  EXPECT_EQ(Clipboard(), L"") << "no selection copies the empty text";

  edit->SetPassword(true);
  edit->SetEditable(false);
  Key('A', false, true);
  Key('C', false, true);
  EXPECT_EQ(Clipboard(), L"secret") << "the real characters under the mask, even read-only";
  Key('X', false, true);
  EXPECT_EQ(edit->GetText(), L"secret") << "no cut when read-only";

  edit->SetEditable(true);
  // The selection runs from 1 up to but not including 3, so the cut takes "ec" and the caret falls
  // back to 1. The mask is still on here.
  edit->SetSelection(1, 3), edit->SetCaret(3);
  Key('X', false, true);
  EXPECT_EQ(edit->GetText(), L"sret");
  EXPECT_EQ(Clipboard(), L"ec");
  EXPECT_EQ(edit->GetCaret(), 1);
}

TEST_F(Edits, KeyboardTable) {
  struct Case {
    const char* name;
    UINT key;
    bool shift, ctrl;
    int caret, selStart, selEnd;
    const wchar_t* wantText;
    int wantCaret, wantStart, wantEnd;
  } cases[] = {
      {"shift+right before the last selects it", VK_RIGHT, true, false, 3, -1, -1, L"abcd", 4, 3, 4},
      {"shift+right at the end does nothing", VK_RIGHT, true, false, 4, -1, -1, L"abcd", 4, -1, -1},
      {"shift+left at 0 selects nothing", VK_LEFT, true, false, 0, -1, -1, L"abcd", 0, -1, -1},
      {"shift+left grows to the left", VK_LEFT, true, false, 2, 2, 3, L"abcd", 1, 1, 3},
      {"shift+left shrinks back to nothing", VK_LEFT, true, false, 3, 2, 3, L"abcd", 2, -1, -1},
      {"left clears the selection", VK_LEFT, false, false, 3, 1, 3, L"abcd", 2, -1, -1},
      {"right at the end stays", VK_RIGHT, false, false, 4, -1, -1, L"abcd", 4, -1, -1},
      {"home does nothing", VK_HOME, false, false, 2, -1, -1, L"abcd", 2, -1, -1},
      {"end does nothing", VK_END, false, false, 2, -1, -1, L"abcd", 2, -1, -1},
      {"backspace", VK_BACK, false, false, 2, -1, -1, L"acd", 1, -1, -1},
      {"backspace at 0", VK_BACK, false, false, 0, -1, -1, L"abcd", 0, -1, -1},
      {"delete", VK_DELETE, false, false, 2, -1, -1, L"abd", 2, -1, -1},
      {"delete at the end", VK_DELETE, false, false, 4, -1, -1, L"abcd", 4, -1, -1},
      {"delete a selection", VK_DELETE, false, false, 3, 1, 3, L"ad", 1, -1, -1},
      {"escape clears the selection", VK_ESCAPE, false, false, 3, 1, 3, L"abcd", 3, -1, -1},
      {"ctrl+a selects all", 'A', false, true, 1, -1, -1, L"abcd", 4, 0, 4},
  };
  for (const Case& c : cases) {
    edit->SetText(L"abcd");
    Focus(edit.get());
    // This comes after Focus, which would otherwise put the caret back at the end.
    edit->SetCaret(c.caret), edit->SetSelection(c.selStart, c.selEnd);
    Key(c.key, c.shift, c.ctrl);
    EXPECT_EQ(edit->GetText(), c.wantText) << c.name;
    EXPECT_EQ(edit->GetCaret(), c.wantCaret) << c.name;
    EXPECT_EQ(edit->GetSelStart(), c.wantStart) << c.name;
    EXPECT_EQ(edit->GetSelEnd(), c.wantEnd) << c.name;
  }
}

TEST_F(Edits, EnterCallsTheDelegateAndNeverBreaksTheLine) {
  Counting(edit.get());
  edit->SetText(L"ab");
  Focus(edit.get());
  // Setting the text above already counted as a change.
  changes = 0;
  Key(VK_RETURN);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(edit->GetText(), L"ab");
  EXPECT_EQ(changes, 0);
  edit->SetText(L"ab");
  EXPECT_EQ(changes, 0) << "an equal text changes nothing";
  edit->SetText(L"abc");
  EXPECT_EQ(changes, 1);
}

TEST_F(Edits, PlainEditTracksCtrlByItsOwnKeys) {
  Focus(plain.get());
  // The key goes straight to the handler, so the edit has to remember Ctrl from its own key down
  // and key up; the matching OnKeyUp below is what lets typing through again.
  plain->OnKeyDown(VK_CONTROL);
  Type(L"x");
  EXPECT_EQ(plain->GetText(), L"") << "typed text is ignored while Ctrl is held";
  plain->OnKeyUp(VK_CONTROL);
  Type(L"x");
  EXPECT_EQ(plain->GetText(), L"x");
}

TEST_F(Edits, ClicksLandOnTheNearestBoundaryAlsoUnderThePasswordMask) {
  plain->SetPassword(true);
  plain->SetText(L"abcd");
  UICanvas scratch(1, 1);
  // Under the mask the clicks must be measured on the mask's characters, so the widths come from
  // four of those and not from "abcd".
  const std::vector<float> w = scratch.GetCharWidths(std::wstring(4, L'\u25CF'), plain->GetFont());
  const UIRect r = plain->GetTextRect();
  struct Case {
    float at;  // x within the text
    // A click goes to the nearer side of a character: 0.4 of the first width gives 0 and 0.6 gives
    // 1. Points left of the text give 0 and points far beyond it give 4.
    int want;
  } cases[] = {{-3, 0}, {w[0] * 0.4f, 0}, {w[0] * 0.6f, 1}, {w[0] + w[1] + w[2] * 0.7f, 3}, {150, 4}};
  for (const Case& c : cases) {
    ClockAdvance(1000);  // apart, so no two clicks make a double click
    // The edit stands at (10, 50) in the frame, and the text rectangle counts from the edit's
    // corner.
    ClickAt(10 + r.x + static_cast<int>(c.at), 50 + r.y + 3);
    EXPECT_EQ(plain->GetCaret(), c.want) << c.at;
  }
}

TEST_F(Edits, DragSelectsAndDoubleClickSelectsAllWithoutScrolling) {
  edit->SetText(L"abcdef");
  const UIRect r = edit->GetTextRect();
  // The press is just left of the text, which means boundary 0; the release 150 pixels in is past
  // all six characters.
  MoveTo(10 + r.x - 2, 10 + r.y + 3);
  Press(true);
  MoveTo(10 + r.x + 150, 10 + r.y + 3);
  Press(false);
  EXPECT_EQ(edit->GetSelStart(), 0);
  EXPECT_EQ(edit->GetSelEnd(), 6);
  EXPECT_EQ(edit->GetCaret(), 0) << "the caret stays at the press point";
  // An arbitrary offset: the caret jumps to the end on the double click, and the offset must still
  // be 7 afterwards.
  edit->SetScrollOffset(7);
  edit->OnLButtonDblClk(0, 0);
  EXPECT_EQ(edit->GetSelStart(), 0);
  EXPECT_EQ(edit->GetSelEnd(), 6);
  EXPECT_EQ(edit->GetCaret(), 6);
  EXPECT_EQ(edit->GetScrollOffset(), 7);
}

TEST_F(Edits, ScrollingKeepsAMarginOfOneLineAndJumpsByThree) {
  UIRefPtr<UIEditEx> narrow(frame->Add<UIEditEx>(3, 0, 0, 60, 20));
  narrow->SetText(L"abcdefghijklmnopqrstuvwxyz");
  UICanvas scratch(1, 1);
  const std::vector<float> widths = scratch.GetCharWidths(narrow->GetText(), narrow->GetFont());
  const int total = static_cast<int>(std::accumulate(widths.begin(), widths.end(), 0.0f));
  const int t = scratch.GetGdiFontHeight(narrow->GetFont()), w = narrow->GetTextRect().width;
  // Three font heights stay free behind the last character. For example, a text of 160, a font
  // height of 14 and a view of 56 would give 160 + 42 - 56 = 146.
  EXPECT_EQ(narrow->GetScrollOffset(), total + 3 * t - w) << "SetText scrolls to the end";
  narrow->ScrollToChar(0);
  EXPECT_EQ(narrow->GetScrollOffset(), 0);
  narrow->SetCentred(true);
  narrow->SetText(L"a");
  // A negative offset moves the text to the right. The alphabet measured above begins with the
  // same "a", so its first width serves here.
  EXPECT_EQ(narrow->GetScrollOffset(), -((w - static_cast<int>(widths[0])) / 2))
      << "short centred text sits in the middle";
  narrow->Destroy();
}

TEST_F(Edits, HoverTipTellsTheLimitUntilThePressThenMovesRefocus) {
  edit->SetHoverTip(true);
  edit->SetLimit(31);
  MoveTo(20, 20);
  ASSERT_EQ(edit->GetTip()->GetItems().size(), 1u);
  // The tip gives the limit and what is left of it; with no text yet both are 31.
  EXPECT_EQ(edit->GetTip()->GetItems()[0].text, L"提示：最多可输入31个字，您还可以输入31个");
  EXPECT_TRUE(edit->GetTip()->IsShown());

  edit->SetText(L"abcdef");
  ClickAt(30, 20);
  EXPECT_TRUE(edit->IsCaretRunning());
  edit->SetSelection(0, 3);
  MoveTo(32, 20);
  EXPECT_EQ(edit->GetSelStart(), -1) << "a move with the button up clears the selection";
  EXPECT_FALSE(edit->GetTip()->IsShown());
}

TEST_F(Edits, PlaceholderWhileEmptyAndUnfocusedThenTheCaretBlinks) {
  // Full blocks give solid areas, so the exact placeholder colour can be found without smoothed
  // edges getting in the way.
  edit->SetPlaceholder(L"\u2588\u2588\u2588\u2588");
  frame->Redraw();
  const UIRect r = edit->GetTextRect();
  // Looks for an exact colour in the first 20 columns of the text area, in the picture the window
  // last presented; a Redraw has to come first for that picture to be current.
  auto found = [&](unsigned colour) {
    const win::Image shot = win::GetPresentedImage(frame->m_hWnd);
    for (int y = 10 + r.y; y < 10 + r.y + r.height; ++y)
      for (int x = 10 + r.x; x < 10 + r.x + 20; ++x)
        if (shot.At(x, y) == colour) return true;
    return false;
  };
  EXPECT_TRUE(found(0xff707070u)) << "placeholder grey";
  ClickAt(20, 20);
  frame->Redraw();
  EXPECT_FALSE(found(0xff707070u));
  const bool before = edit->GetCaretPhase();
  ClockAdvance(500);
  Pump();
  EXPECT_NE(edit->GetCaretPhase(), before) << "blinks every 500 ms";
  frame->Redraw();
  const POINT caretTop{10 + r.x, 10 + r.y + 1};
  // The edit is empty, so the caret stands at the left edge of the text: black in one phase, the
  // white background in the other.
  EXPECT_EQ(win::GetPresentedImage(frame->m_hWnd).At(caretTop.x, caretTop.y),
            edit->GetCaretPhase() ? 0xff000000u : 0xffffffffu);
}

TEST_F(Edits, ContextMenuRunsTheChosenOperation) {
  edit->SetText(L"ab");
  SetClipboard(L"XY");
  Focus(edit.get());
  // The clicks are arranged beforehand, because OnRButtonDown runs the menu and the result is read
  // as soon as it returns. The point is 26 + 13 = 39 below the menu's top, which picks the second
  // entry.
  During([] {
    FrameTest::Pump();
    HWND menu = GetForegroundWindow();
    RECT r{};
    GetWindowRect(menu, &r);
    win::InjectMouseMove(r.left + 40, r.top + 26 + 13);  // "粘贴"
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
  });
  edit->OnRButtonDown(5, 5);
  EXPECT_EQ(edit->GetText(), L"abXY");
}

// Records the points at which the edit asks for the input method's window, in place of the edit's
// own handling.
class ImeProbe : public UIEditEx {
 public:
  using UIEditEx::UIEditEx;
  void SetImePosition(int x, int y) override { asked.push_back(POINT{x, y}); }
  std::vector<POINT> asked;
};

TEST_F(Edits, CompositionOpensAtTheCaretOfTheRealTextAndCommitsItsCharacters) {
  UIRefPtr<ImeProbe> probe(frame->Add<ImeProbe>(4, 10, 10, 200, 30));
  probe->SetPassword(true);
  probe->SetText(L"iW");
  UICanvas scratch(1, 1);
  const std::vector<float> w = scratch.GetCharWidths(L"iW", probe->GetFont());
  const UIRect r = probe->GetTextRect();
  probe->OnImeComposition();
  ASSERT_EQ(probe->asked.size(), 1u);
  EXPECT_EQ(probe->asked[0].x, r.x + static_cast<int>(w[0] + w[1])) << "measured on the text, not the mask";
  // The window opens one font height down, below the line being typed.
  EXPECT_EQ(probe->asked[0].y, r.y + scratch.GetGdiFontHeight(probe->GetFont()));
  probe->SetEditable(false);
  probe->OnImeComposition();
  EXPECT_EQ(probe->asked.size(), 1u) << "read-only edits leave the input method alone";

  probe->SetEditable(true);
  probe->SetPassword(false);
  probe->SetLimit(3);
  frame->SetFocusView(probe.get());
  win::InjectImeResult(L"\u4e2d\u6587");
  Pump();
  // The text has two characters and the limit is 3, so the first of the two committed characters
  // fits and the second is dropped.
  EXPECT_EQ(probe->GetText(), L"iW\u4e2d") << "one character at a time, held to the limit";
  probe->Destroy();
}

// U+1F600 as its two UTF-16 halves.
constexpr wchar_t kHigh = 0xD83D, kLow = 0xDE00;

// The limit counts UTF-16 units, so a pair takes two. With "ab" and a limit of 3 one unit is free,
// and the pair is refused whole, whether it comes at once or as two halves; with a limit of 4 both
// halves go in. Backspace and Delete remove two units for a pair, and a paste cut that would fall
// between the halves drops both.
TEST_F(Edits, LimitBackspaceAndDeleteNeverSplitASurrogatePair) {
  const std::wstring pair{kHigh, kLow};
  struct Case {
    const char* name;
    std::wstring text;
    int caret, limit;
    std::function<void(UILineEdit*)> act;
    std::wstring want;
  } cases[] = {
      {"typed pair with room for one half", L"ab", 2, 3, [&](UILineEdit* e) { e->OnImeChar(pair); }, L"ab"},
      {"typed halves with room for one", L"ab", 2, 3,
       [](UILineEdit* e) {
         e->OnImeChar(std::wstring(1, kHigh));
         e->OnImeChar(std::wstring(1, kLow));
       },
       L"ab"},
      {"typed halves with room for both", L"ab", 2, 4,
       [](UILineEdit* e) {
         e->OnImeChar(std::wstring(1, kHigh));
         e->OnImeChar(std::wstring(1, kLow));
       },
       L"ab" + pair},
      {"backspace after a pair", L"a" + pair, 3, -1, [](UILineEdit* e) { e->OnKeyDown(VK_BACK); }, L"a"},
      {"delete before a pair", pair + L"b", 0, -1, [](UILineEdit* e) { e->OnKeyDown(VK_DELETE); }, L"b"},
      {"paste cut inside a pair", L"", 0, 3,
       [&](UILineEdit* e) {
         SetClipboard(L"ab" + pair);
         e->Paste();
       },
       L"ab"},
  };
  for (const Case& c : cases) {
    // Lifted first, so that the limit of the case before has no part in setting this text.
    edit->SetLimit(-1);
    edit->SetText(c.text);
    edit->SetLimit(c.limit);
    edit->SetCaret(c.caret);
    c.act(edit.get());
    EXPECT_EQ(edit->GetText(), c.want) << c.name;
    // A caret moved by two for a pair that was refused, or not moved back for one that was
    // deleted, would stand past the end.
    EXPECT_LE(edit->GetCaret(), static_cast<int>(edit->GetText().size())) << c.name;
  }
}

TEST_F(Edits, CtrlHeldEndsWhenTheEditLosesTheFocus) {
  frame->SetFocusView(plain.get());
  plain->OnKeyDown(VK_CONTROL);
  frame->SetFocusView(edit.get());  // the Ctrl release goes to the other edit
  edit->OnKeyUp(VK_CONTROL);
  frame->SetFocusView(plain.get());
  // The first edit never saw the key up. If losing the focus did not end its Ctrl state, it would
  // go on ignoring typed text.
  plain->OnChar(L"a");
  EXPECT_EQ(plain->GetText(), L"a");
}

TEST_F(Edits, ChatEditKeepsItsCaretBlinkingWithoutTheFocusAndShowsNoPlaceholder) {
  UIRefPtr<UIEditEx2> chat(frame->Add<UIEditEx2>(5, 10, 50, 200, 30));
  chat->SetPlaceholder(L"\u2588\u2588\u2588\u2588");
  const UIRect r = chat->GetTextRect();
  // Paints the edit into a fresh canvas and returns the lowest red value near the text's start.
  // Alpha is not looked at, and an unpainted pixel reads as 0, so a high result also shows that
  // the background was filled.
  auto darkest = [&] {
    UICanvas canvas(200, 30);
    chat->OnPaint(canvas);
    unsigned lowest = 0xff;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + 40; ++x) {
        Gdiplus::Color c;
        canvas.GetBitmap()->GetPixel(x, y, &c);
        lowest = std::min<unsigned>(lowest, c.GetR());
      }
    return lowest;
  };
  EXPECT_GT(darkest(), 0xf0u) << "no placeholder";
  frame->SetFocusView(edit.get());
  chat->SetAlwaysOnCaret(true);
  ASSERT_TRUE(frame->HasTimer(chat.get(), kAlwaysOnCaretTimerId));
  std::vector<bool> phases;
  for (int i = 0; i < 2; ++i) {
    ClockAdvance(500);
    Pump();
    phases.push_back(chat->GetCaretPhase());
  }
  // The phase turns on at the first 500 ms and off at the second; the third step below turns it on
  // again, so the caret is there to be painted.
  EXPECT_EQ(phases, (std::vector<bool>{true, false})) << "blinks though another edit has the focus";
  ClockAdvance(500);
  Pump();
  EXPECT_EQ(darkest(), 0u) << "the black caret shows without the focus";

  chat->OnLButtonDown(5, 5);
  EXPECT_TRUE(chat->IsCaretRunning());
  EXPECT_FALSE(frame->HasTimer(chat.get(), kCaretTimerId)) << "a press starts no timer of its own";
  chat->OnMouseLeave();
  EXPECT_FALSE(chat->IsCaretRunning());

  Counting(chat.get());
  frame->SetFocusView(chat.get());
  chat->OnChar(L".");
  chat->OnChar(L"a");
  chat->OnKeyDown(VK_RETURN);
  // The period is refused here too, and Enter reaches the delegate without adding to the text.
  EXPECT_EQ(chat->GetText(), L"a");
  EXPECT_EQ(enters, 1);
  chat->Destroy();
}

TEST_F(Edits, DefaultFontTakesAPixelSize) {
  UICanvas scratch(1, 1);
  const int normal = scratch.GetGdiFontHeight(edit->GetFont());
  edit->SetDefaultFont(16);
  EXPECT_EQ(edit->GetFontSize(), 16);
  EXPECT_GT(scratch.GetGdiFontHeight(edit->GetFont()), normal);
  edit->SetDefaultFont();
  // Without an argument the size goes back to 12 pixels instead of keeping the 16 set before.
  EXPECT_EQ(edit->GetFontSize(), 12);
}

}  // namespace
