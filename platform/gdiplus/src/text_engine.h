#pragma once
// Pango behind the text operations: one context per thread over the program's font map.
#include <string_view>

#include <gdiplus/text_measurer.h>

typedef struct _PangoLayout PangoLayout;

namespace Gdiplus::detail {

// Everything that shapes a layout besides its font and text; the defaults are a single unlimited
// line as Pango lays it out.
struct LayoutShape {
  int width = -1;     // Pango units; -1: no limit
  int height = -1;    // Pango units; -1: no limit
  int wrap = -1;      // a PangoWrapMode; -1: no wrapping
  int ellipsize = 0;  // a PangoEllipsizeMode
  int alignment = 0;  // a PangoAlignment
  bool singleParagraph = false;
};

// The layout of the text in the font and shape; the caller unrefs it and never changes it. The
// same texts are drawn on every repaint and making a layout (itemizing, shaping) is the costly
// part, so each thread keeps the layouts of its recent short texts.
PangoLayout* ShapedLayout(const FontSpec& font, std::wstring_view text, const LayoutShape& shape = {});

// Width of a layout's logical extent and its line height, in pixels.
TextExtent LayoutExtent(PangoLayout* layout);

const TextMeasurer& PangoMeasurer();

}  // namespace Gdiplus::detail
