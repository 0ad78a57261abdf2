#include <gdiplus/text_measurer.h>
#include <gtest/gtest.h>
#include <ui/fonts.h>
#include <ui/talk_list.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "control_pixels.h"
#include "fake_frame.h"

namespace {

constexpr Gdiplus::ARGB kLeft = 0xffff0000, kRight = 0xff0000ff, kFrom = 0xff00ff00, kTo = 0xff00ffff,
                        kTime = 0xffff00ff, kWhite = 0xffffffff, kOdd = 0xfff8f8f8;

// A 600 x 300 list with the chat window's columns and rows 100 high, painted from solid pictures.
// Characters below 0x80 measure 6 pixels, others 12, lines 16: a line and a gap take 37.3 pixels.
struct Chat {
  Chat() : frame(new FakeFrame(600, 300)), list(frame->Add<UIListExForTalk>(7, 0, 0, 600, 300)) {
    list->AddColumn(L"接收者", 68, 1);
    list->AddColumn(L"内容", 600 - 136, 0);
    list->AddColumn(L"发送者", 68, 1);
    list->SetRowHeight(100);
    SolidBubble(true, kLeft);
    SolidBubble(false, kRight);
    list->SetAvatarImages(SolidStrip(20, 20, {kFrom}), SolidStrip(20, 20, {kTo}));
    list->SetTimeImage(SolidStrip(60, 16, {kTime}));
  }
  ~Chat() { frame->Destroy(); }
  void SolidBubble(bool left, unsigned color) {
    Gdiplus::Image* pieces[10];
    for (Gdiplus::Image*& piece : pieces) piece = SolidStrip(10, 10, {color});
    list->SetBubbleImages(left, pieces);
  }
  void Message(bool left, const std::wstring& text, BYTE showTime = 0) {
    list->AddRow(0, 0, showTime, left ? 1 : 0, L"10:00", {L"", text});
  }
  std::unique_ptr<UICanvas> Paint() {
    auto canvas = std::make_unique<UICanvas>(600, 300);
    list->OnPaint(*canvas);
    return canvas;
  }
  // The rows [first, last] in column x holding the colour, or {-1, -1}.
  static std::pair<int, int> Span(const UICanvas& canvas, int x, Gdiplus::ARGB color) {
    int first = -1, last = -1;
    for (int y = 0; y < canvas.GetHeight(); ++y)
      if (PixelAt(canvas, x, y) == color) {
        if (first < 0) first = y;
        last = y;
      }
    return {first, last};
  }
  Gdiplus::FixedTextMeasurer metrics{6, 12, 16};
  Gdiplus::ScopedTextMeasurer scope{metrics};
  UIRefPtr<FakeFrame> frame;
  UIRefPtr<UIListExForTalk> list;
};

// The fixed metrics at 5 pixels for narrow characters, counting what is measured.
struct CountingMeasurer : Gdiplus::FixedTextMeasurer {
  CountingMeasurer() : FixedTextMeasurer(5, 12, 16) {}
  Gdiplus::TextExtent Measure(const Gdiplus::FontSpec& font, std::wstring_view text) const override {
    characters += text.size();
    longest = std::max(longest, text.size());
    return FixedTextMeasurer::Measure(font, text);
  }
  void Reset() { characters = longest = 0; }
  mutable size_t characters = 0, longest = 0;
};

std::vector<std::wstring> Texts(const std::vector<TalkLinePiece>& pieces) {
  std::vector<std::wstring> texts;
  for (const TalkLinePiece& piece : pieces) texts.push_back(piece.text);
  return texts;
}

}  // namespace

TEST(TalkList, WrapsBetweenAnyCharactersUpToTheLinesARowHolds) {
  Chat c;
  UICanvas canvas(10, 10);
  std::unique_ptr<Gdiplus::Font> font(CreateUIFont(12, false));
  const std::wstring fifteen(15, L'a');
  struct Case {
    int rowHeight, maxWidth;
    std::wstring text;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {100, 100, std::wstring(40, L'a'), {fifteen, fifteen}},  // two lines fit a row; the rest is dropped
      {200, 100, std::wstring(40, L'a'), {fifteen, fifteen, fifteen.substr(0, 10)}},
      {100, 100, L"ab cd", {L"ab cd"}},
      {200, 17, L"aa汉a", {L"a", L"a"}},  // the wide character ends the message
      {100, 100, L"", {}},
      {10, 100, L"abc", {L"abc"}},  // one line is always tried
  };
  for (const Case& k : cases) {
    c.list->SetRowHeight(k.rowHeight);
    EXPECT_EQ(Texts(c.list->WrapText(canvas, font.get(), k.maxWidth, k.text)), k.pieces) << k.text.size();
  }
}

TEST(TalkList, EveryNewRowAndLayoutScrollsToTheEnd) {
  Chat c;
  for (int i = 0; i < 5; ++i) c.Message(i % 2, L"hi");
  // The page is the height less 50, so the last row ends 50 pixels above the bottom.
  EXPECT_EQ(c.list->GetScroll()->GetContentHeight(), 500);
  EXPECT_EQ(c.list->GetScroll()->GetPageHeight(), 250);
  EXPECT_EQ(c.list->GetScroll()->GetPosition(), 250);
  EXPECT_EQ((UIRect{c.list->GetScroll()->GetX(), c.list->GetScroll()->GetY(), c.list->GetScroll()->GetWidth(),
                    c.list->GetScroll()->GetHeight()}),
            (UIRect{550, 1, 8, 298}));
  EXPECT_EQ(c.Span(*c.Paint(), 5, kOdd), (std::pair<int, int>{50, 149}));  // row 3 of 5: the last ends at 249

  c.list->OnMouseWheel(0, 0, -10);
  EXPECT_EQ(c.list->GetScroll()->GetPosition(), 200);
  c.Message(true, L"next");
  EXPECT_EQ(c.list->GetScroll()->GetPosition(), 350);
  c.list->SetRect(0, 0, 600, 450);
  c.list->Layout();
  EXPECT_EQ(c.list->GetScroll()->GetPosition(), 200);
  c.list->SetRect(0, 0, 600, 1000);
  c.list->Layout();
  EXPECT_EQ(c.list->GetScroll()->GetPosition(), 0);

  c.list->RemoveAll();
  EXPECT_TRUE(c.list->GetRows().empty());
  const int repaints = c.frame->invalidations;
  c.list->OnMouseMove(3, 3);
  EXPECT_GT(c.frame->invalidations, repaints);
}

TEST(TalkList, PaintsRowsAvatarsAndBubbles) {
  Chat c;
  c.Message(true, L"hi");
  c.Message(false, L"yo");
  c.list->SetRect(0, 0, 600, 300);
  auto canvas = c.Paint();
  // Rows: even white, odd 0xfff8f8f8.
  EXPECT_EQ(PixelAt(*canvas, 300, 5), kWhite);
  EXPECT_EQ(PixelAt(*canvas, 300, 105), kOdd);
  // Avatars centred in (x + 2, y + 20, 64, 64): the sender's on the left, ours on the right.
  EXPECT_EQ(PixelAt(*canvas, 34, 52), kFrom);
  EXPECT_EQ(PixelAt(*canvas, 532 + 34, 152), kTo);
  EXPECT_EQ(PixelAt(*canvas, 532 + 34, 52), kWhite);
  EXPECT_EQ(PixelAt(*canvas, 34, 152), kOdd);
  // A one-line bubble: 18 below the row's top, 50 high, w0 + 3 chars wide; a right one ends at the column's edge.
  EXPECT_EQ(c.Span(*canvas, 80, kLeft), (std::pair<int, int>{18, 67}));
  EXPECT_EQ(c.Span(*canvas, 520, kRight), (std::pair<int, int>{118, 167}));
  std::unique_ptr<Gdiplus::Font> font(CreateUIFont(12, false));
  const float hi = c.list->WrapText(*canvas, font.get(), 414, L"hi").front().width;
  const float yo = c.list->WrapText(*canvas, font.get(), 414, L"yo").front().width;
  const int leftEnd = 68 + static_cast<int>(hi + 36);
  EXPECT_EQ(PixelAt(*canvas, leftEnd - 1, 40), kLeft);
  EXPECT_EQ(PixelAt(*canvas, leftEnd, 40), kWhite);
  const int rightStart = static_cast<int>(static_cast<int>(532 - yo - 12) - 24.0f);
  EXPECT_EQ(PixelAt(*canvas, 531, 140), kRight);
  EXPECT_EQ(PixelAt(*canvas, 532, 140), kOdd);
  EXPECT_EQ(PixelAt(*canvas, rightStart - 1, 140), kRight);  // its left edge piece stands out by one
  EXPECT_EQ(PixelAt(*canvas, rightStart - 2, 140), kOdd);
}

TEST(TalkList, EmptyTextDrawsOnlyTheTimeStamp) {
  Chat c;
  c.Message(true, L"", 1);
  auto canvas = c.Paint();
  EXPECT_EQ(c.Span(*canvas, 80, kLeft).first, -1);
  // The stamp's picture: (x + cw/2 - 20, y + 2, 60, font height + 2).
  EXPECT_EQ(PixelAt(*canvas, 68 + 232 - 18, 4), kTime);
  EXPECT_EQ(PixelAt(*canvas, 68 + 232 + 37, 17), kTime);
  EXPECT_EQ(PixelAt(*canvas, 68 + 232 + 41, 10), kWhite);
  EXPECT_EQ(PixelAt(*canvas, 300, 22), kWhite);
}

TEST(TalkList, OneLineIsGreyAndWrappedTextBlack) {
  struct Case {
    std::wstring text;
    int lowest, highest;  // bounds of the darkest red channel in the bubble
  } cases[] = {{L"汉汉汉", 0x3d, 0x80}, {std::wstring(60, L'汉'), 0, 0x3c}};
  for (const Case& k : cases) {
    Chat c;
    c.SolidBubble(true, kWhite);
    c.Message(true, k.text);
    auto canvas = c.Paint();
    const int darkest = DarkestRed(*canvas, 68, 18, 532, 100);
    EXPECT_GE(darkest, k.lowest) << k.text.size();
    EXPECT_LE(darkest, k.highest) << k.text.size();
  }
}

TEST(TalkList, TheHeaderHeightIsKeptOffThePageAndShownItHidesTheRowsBelowIt) {
  Chat c;
  for (int i = 0; i < 5; ++i) c.Message(i % 2, L"hi");
  c.list->SetHeaderHeight(30);
  EXPECT_EQ(c.list->GetScroll()->GetPageHeight(), 270);
  EXPECT_EQ(c.list->GetScroll()->GetPosition(), 230);
  EXPECT_FALSE(c.list->IsHeaderShown());
  // Scrolled by 230: hidden, row 2 (white) spans -30..69 and row 3 (grey) 70..169.
  auto hidden = c.Paint();
  EXPECT_EQ(PixelAt(*hidden, 5, 10), kWhite);
  EXPECT_EQ(PixelAt(*hidden, 5, 80), kOdd);
  c.list->SetHeaderShown(true);
  auto shown = c.Paint();
  EXPECT_EQ(PixelAt(*shown, 5, 10), kOdd) << "the strip in the odd-row grey";
  EXPECT_EQ(PixelAt(*shown, 5, 29), 0xffd1d4d7u) << "the rule under the strip";
  EXPECT_EQ(PixelAt(*shown, 5, 80), kWhite) << "rows shift down by the strip";
  EXPECT_EQ(PixelAt(*shown, 5, 150), kOdd);
}

TEST(TalkList, ALongTextIsCutWithAFewMeasurementsOfAboutALinesLength) {
  Chat c;
  CountingMeasurer counting;
  Gdiplus::ScopedTextMeasurer scope(counting);
  UICanvas canvas(10, 10);
  std::unique_ptr<Gdiplus::Font> font(CreateUIFont(12, false));
  // 95 pixels hold 19 narrow characters of 5; two lines fit a row 100 high.
  const std::wstring line(19, L'a');
  struct Case {
    std::wstring text;
    std::vector<std::wstring> pieces;
  } cases[] = {
      {std::wstring(10000, L'a'), {line, line}},
      {std::wstring(19, L'a'), {line}},
      {std::wstring(20, L'a'), {line, L"a"}},
      {L"a" + std::wstring(100000, L'汉'), {L"a汉汉汉汉汉汉汉", L"汉汉汉汉汉汉汉"}},  // 5 + 7 x 12 = 89
  };
  for (const Case& k : cases) {
    counting.Reset();
    EXPECT_EQ(Texts(c.list->WrapText(canvas, font.get(), 100, k.text)), k.pieces) << k.text.size();
    // Never a front longer than twice a line, and a few dozen of them in all.
    EXPECT_LE(counting.longest, 2 * line.size()) << k.text.size();
    EXPECT_LE(counting.characters, 400u) << k.text.size();
  }
}

TEST(TalkList, ARowIsCutOnceUntilItsWidthOrLineLimitChanges) {
  Chat c;
  CountingMeasurer counting;
  Gdiplus::ScopedTextMeasurer scope(counting);
  c.Message(true, std::wstring(10000, L'a'));
  c.Paint();
  const TalkCellLines& lines = c.list->GetRows()[0].lines[1];
  EXPECT_EQ(2u, lines.pieces.size());
  counting.Reset();
  for (int i = 0; i < 5; ++i) c.Paint();
  EXPECT_LE(counting.longest, 1u) << "a repaint measures single characters only, no line";
  c.list->SetRowHeight(200);
  c.Paint();
  EXPECT_EQ(5u, c.list->GetRows()[0].lines[1].pieces.size()) << "a new line limit cuts again";
  EXPECT_GT(counting.longest, 1u);
}
