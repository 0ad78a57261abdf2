/*
 * Chooses the calling thread's measurer: the one set by the innermost scope, else Pango's.
 */
#include <gdiplus/text_measurer.h>

#include "text_engine.h"

namespace Gdiplus {
namespace {

thread_local const TextMeasurer* active = nullptr;

}  // namespace

const TextMeasurer& ActiveTextMeasurer() { return active ? *active : detail::PangoMeasurer(); }

// Each scope restores its predecessor, so scopes must end in reverse order, and the measurer must
// outlive its scope.
ScopedTextMeasurer::ScopedTextMeasurer(const TextMeasurer& measurer) : m_previous(active) { active = &measurer; }

ScopedTextMeasurer::~ScopedTextMeasurer() { active = m_previous; }

TextExtent FixedTextMeasurer::Measure(const FontSpec&, std::wstring_view text) const {
  TextExtent extent{0, m_line};
  for (wchar_t c : text) extent.width += c < 0x80 ? m_narrow : m_wide;
  return extent;
}

}  // namespace Gdiplus
