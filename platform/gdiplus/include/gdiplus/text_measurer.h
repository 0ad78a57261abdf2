#pragma once
// Where single-line text gets its size. Pango measures for real; tests of line breaking
// and caret placement install fixed metrics so their tables do not depend on a font file.
#include <string_view>

#include <gdiplus/font.h>

namespace Gdiplus {

struct TextExtent {
  REAL width = 0;   // advance width of the whole text
  REAL height = 0;  // the font's line height
};

class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual TextExtent Measure(const FontSpec& font, std::wstring_view text) const = 0;
};

// The measurer of this thread: Pango unless a ScopedTextMeasurer is alive.
const TextMeasurer& ActiveTextMeasurer();

class ScopedTextMeasurer {
 public:
  explicit ScopedTextMeasurer(const TextMeasurer& measurer);
  ~ScopedTextMeasurer();
  ScopedTextMeasurer(const ScopedTextMeasurer&) = delete;
  ScopedTextMeasurer& operator=(const ScopedTextMeasurer&) = delete;

 private:
  const TextMeasurer* m_previous;
};

// Every character below 0x80 is `narrow` wide, every other `wide`; lines are `lineHeight` high.
class FixedTextMeasurer : public TextMeasurer {
 public:
  FixedTextMeasurer(REAL narrow, REAL wide, REAL lineHeight) : m_narrow(narrow), m_wide(wide), m_line(lineHeight) {}
  TextExtent Measure(const FontSpec& font, std::wstring_view text) const override;

 private:
  REAL m_narrow, m_wide, m_line;
};

}  // namespace Gdiplus
