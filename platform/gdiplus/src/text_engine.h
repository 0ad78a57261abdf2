#pragma once
// Pango behind the text operations: one context per thread over the program's font map.
#include <string_view>

#include <gdiplus/text_measurer.h>

typedef struct _PangoLayout PangoLayout;

namespace Gdiplus::detail {

// A new layout of the text in the font, no width limit; the caller unrefs it.
PangoLayout* NewLayout(const FontSpec& font, std::wstring_view text);

// Width of a layout's logical extent and its line height, in pixels.
TextExtent LayoutExtent(PangoLayout* layout);

const TextMeasurer& PangoMeasurer();

}  // namespace Gdiplus::detail
