#include "text_engine.h"

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <gdiplus/text_measurer.h>

#include <string>
#include <unordered_map>

#include "font_config.h"
#include "utf8.h"

namespace Gdiplus::detail {
namespace {

PangoContext* ThreadContext() {
  thread_local PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), FontConfig());
    PangoContext* c = pango_font_map_create_context(map);
    g_object_unref(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    return c;
  }();
  return context;
}

PangoFontDescription* Describe(const FontSpec& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, ToUtf8(font.family).c_str());
  pango_font_description_set_absolute_size(d, font.pixelSize * PANGO_SCALE);
  pango_font_description_set_weight(d, (font.style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, (font.style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

class PangoTextMeasurer : public TextMeasurer {
 public:
  TextExtent Measure(const FontSpec& font, std::wstring_view text) const override {
    if (text.size() == 1) return MeasureCharacter(font, text[0]);
    return MeasureLayout(font, text);
  }

 private:
  static TextExtent MeasureLayout(const FontSpec& font, std::wstring_view text) {
    PangoLayout* layout = NewLayout(font, text);
    TextExtent extent = LayoutExtent(layout);
    g_object_unref(layout);
    return extent;
  }

  // Line breaking and caret placement measure every character of a text alone, over and over;
  // the answer for a character of a font never changes, so each is kept for the thread's life.
  static TextExtent MeasureCharacter(const FontSpec& font, wchar_t c) {
    thread_local std::unordered_map<std::wstring, TextExtent> known;
    std::wstring key = font.family;
    key += L'\0';
    key += std::to_wstring(font.pixelSize);
    key += L'\0';
    key += static_cast<wchar_t>(font.style);
    key += c;
    auto it = known.find(key);
    if (it == known.end()) it = known.emplace(std::move(key), MeasureLayout(font, std::wstring_view(&c, 1))).first;
    return it->second;
  }
};

}  // namespace

PangoLayout* NewLayout(const FontSpec& font, std::wstring_view text) {
  PangoLayout* layout = pango_layout_new(ThreadContext());
  PangoFontDescription* d = Describe(font);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  std::string utf8 = ToUtf8(text);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  if (font.style & FontStyleUnderline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  return layout;
}

TextExtent LayoutExtent(PangoLayout* layout) {
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  PangoRectangle line;
  pango_layout_line_get_extents(pango_layout_get_line_readonly(layout, 0), nullptr, &line);
  return {static_cast<REAL>(logical.width) / PANGO_SCALE, static_cast<REAL>(line.height) / PANGO_SCALE};
}

const TextMeasurer& PangoMeasurer() {
  static const PangoTextMeasurer measurer;
  return measurer;
}

}  // namespace Gdiplus::detail
