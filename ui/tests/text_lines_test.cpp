// Line breaking and caret placement with fixed metrics: ASCII 10 wide, others 20, lines 16 high.
#include <gtest/gtest.h>

#include <gdiplus/text_measurer.h>

#include <ui/canvas.h>

namespace {

class TextLines : public ::testing::Test {
 protected:
  // The scope below is built from these metrics, so they must be declared first; destruction in
  // reverse order then ends the scope while they still exist.
  Gdiplus::FixedTextMeasurer m_metrics{10, 20, 16};
  Gdiplus::ScopedTextMeasurer m_scope{m_metrics};
  UICanvas m_canvas{10, 10};
};

std::vector<float> Widths(const std::wstring& text) {
  std::vector<float> w;
  for (wchar_t c : text) w.push_back(c < 0x80 ? 10.f : 20.f);
  return w;
}

}  // namespace

// A line is {first, end, width, x offset}, with end one past its last character. The newline in
// "ab\n" is inside its line's range but adds no width, and an empty line {3, 3} follows it. A
// limit of 5 still takes one character of 10, so narrow limits make progress. Centring 20 in 40
// gives the offset 10.
TEST_F(TextLines, BreakLinesTable) {
  struct Case {
    std::wstring text;
    int flags;
    float max;
    std::vector<UITextLine> lines;
  } cases[] = {
      {L"ab\n", 0, 100, {{0, 3, 20, 0}, {3, 3, 0, 0}}},
      {L"", 0, 100, {{0, 0, 0, 0}}},
      {L"abc", 0, 5, {{0, 1, 10, 0}, {1, 2, 10, 0}, {2, 3, 10, 0}}},
      {L"abcd", 0, 25, {{0, 2, 20, 0}, {2, 4, 20, 0}}},
      {L"a\nb", 0, 100, {{0, 2, 10, 0}, {2, 3, 10, 0}}},
      {L"ab", kTextCenter, 40, {{0, 2, 20, 10}}},
      {L"ab", kTextRight, 40, {{0, 2, 20, 20}}},
      {L"呼叫a", 0, 45, {{0, 2, 40, 0}, {2, 3, 10, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(UICanvas::BreakLines(c.text, c.flags, Widths(c.text), c.max), c.lines);
}

TEST_F(TextLines, CharactersAreMeasuredOneByOne) {
  EXPECT_EQ(m_canvas.GetCharWidths(L"a呼", nullptr), (std::vector<float>{10, 20}));
  EXPECT_EQ(m_canvas.GetGdiFontHeight(nullptr), 16);
}

TEST_F(TextLines, CaretPositionIsTheBottomLeftOfItsCell) {
  EXPECT_EQ(m_canvas.CharPosGdi(nullptr, L"abc", 0, 5, 7, 100).x, 5);
  EXPECT_EQ(m_canvas.CharPosGdi(nullptr, L"abc", 0, 5, 7, 100).y, 7 + 16);
  POINT second = m_canvas.CharPosGdi(nullptr, L"abcd", 3, 0, 0, 25);  // "ab" / "cd": index 3 on line 2
  EXPECT_EQ(second.x, 10);
  EXPECT_EQ(second.y, 32);
  POINT end = m_canvas.CharPosGdi(nullptr, L"abcd", 4, 0, 0, 25);
  EXPECT_EQ(end.x, 20);
  EXPECT_EQ(end.y, 32);
}

// Six pixels into a cell of 10 is past its middle and gives 1, while 4 gives 0. Heights outside
// the text use the nearest line: -5 the first, 500 the last.
TEST_F(TextLines, CharIndexAtPicksTheNearestPosition) {
  struct Case {
    int px, py, index;
  } cases[] = {{0, 0, 0}, {4, 0, 0}, {6, 0, 1}, {99, 0, 2}, {12, 20, 3}, {12, 500, 3}, {12, -5, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(m_canvas.CharIndexAtGdi(nullptr, L"abcd", c.px, c.py, 0, 0, 25), c.index) << c.px << "," << c.py;
}

// An empty text still has one line's height. Two lines take 32 of the 50, so vertical centring
// moves y to 4 + (50 - 32) / 2 = 13, while x stays 3.
TEST_F(TextLines, MeasureTextBlockCoversTheWrappedLines) {
  EXPECT_EQ(m_canvas.MeasureTextBlock(nullptr, L"", 3, 4, 100, 50, 0), (UIRect{3, 4, 0, 16}));
  EXPECT_EQ(m_canvas.MeasureTextBlock(nullptr, L"abcd", 3, 4, 25, 50, 0), (UIRect{3, 4, 20, 32}));
  EXPECT_EQ(m_canvas.MeasureTextBlock(nullptr, L"abcd", 3, 4, 25, 50, kTextVCenter | kTextCenter),
            (UIRect{3, 13, 20, 32}));
}
