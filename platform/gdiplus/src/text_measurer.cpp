#include <gdiplus/text_measurer.h>

#include "text_engine.h"

namespace Gdiplus {
namespace {

thread_local const TextMeasurer* active = nullptr;

}  // namespace

const TextMeasurer& ActiveTextMeasurer() { return active ? *active : detail::PangoMeasurer(); }

ScopedTextMeasurer::ScopedTextMeasurer(const TextMeasurer& measurer) : previous_(active) { active = &measurer; }

ScopedTextMeasurer::~ScopedTextMeasurer() { active = previous_; }

TextExtent FixedTextMeasurer::Measure(const FontSpec&, std::wstring_view text) const {
  TextExtent extent{0, line_};
  for (wchar_t c : text) extent.width += c < 0x80 ? narrow_ : wide_;
  return extent;
}

}  // namespace Gdiplus
