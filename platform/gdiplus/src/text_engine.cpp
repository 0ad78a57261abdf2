/*
 * Turns a font and a text into Pango layouts and measures them, keeping the context, layouts and
 * character sizes per thread. A layout request is looked up by a byte key of font, shape and text;
 * on a miss the layout is built on the thread's context, and a short one is kept. Measuring uses
 * the same layouts, except that a single character is answered from a per-font table filled on
 * first use. Layouts are reference counted: the cache holds one reference and each caller gets
 * another to release.
 */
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

// The font map gets its configuration before the context is created from it. The context holds its
// own reference to the map, so the local one is dropped.
PangoContext* ThreadContext() {
  thread_local PangoContext* context = [] {
    PangoFontMap* map = pango_cairo_font_map_new();
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), FontConfig());
    PangoContext* c = pango_font_map_create_context(map);
    g_object_unref(map);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Without metrics hinting, cairo does not round font metrics to whole pixels.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    pango_cairo_context_set_font_options(c, options);
    cairo_font_options_destroy(options);
    return c;
  }();
  return context;
}

// The size is given in Pango units: 14 pixels become 14 * 1024 = 14336. A description cannot carry
// underlining, so NewLayout adds that as an attribute. The caller frees the result.
PangoFontDescription* Describe(const FontSpec& font) {
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, ToUtf8(font.family).c_str());
  pango_font_description_set_absolute_size(d, font.pixelSize * PANGO_SCALE);
  pango_font_description_set_weight(d, (font.style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(d, (font.style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

// The font's part of a cache key.
std::string FontKey(const FontSpec& font) {
  std::string key = ToUtf8(font.family);
  // The zero ends the family name, the only part of varying length, so the raw size and style
  // bytes cannot be read as more of the name.
  key += '\0';
  key.append(reinterpret_cast<const char*>(&font.pixelSize), sizeof(font.pixelSize));
  key.append(reinterpret_cast<const char*>(&font.style), sizeof(font.style));
  return key;
}

PangoLayout* NewLayout(const FontSpec& font, std::wstring_view text, const LayoutShape& shape) {
  PangoLayout* layout = pango_layout_new(ThreadContext());
  PangoFontDescription* d = Describe(font);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  std::string utf8 = ToUtf8(text);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  if (font.style & FontStyleUnderline) {
    PangoAttrList* attrs = pango_attr_list_new();
    // A new attribute spans the whole text unless its range is changed.
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_width(layout, shape.width);
  pango_layout_set_height(layout, shape.height);
  // -1 is not a PangoWrapMode; the layout then keeps Pango's default mode, which matters only once
  // a width is set.
  if (shape.wrap >= 0) pango_layout_set_wrap(layout, static_cast<PangoWrapMode>(shape.wrap));
  pango_layout_set_ellipsize(layout, static_cast<PangoEllipsizeMode>(shape.ellipsize));
  pango_layout_set_alignment(layout, static_cast<PangoAlignment>(shape.alignment));
  pango_layout_set_single_paragraph_mode(layout, shape.singleParagraph);
  return layout;
}

class PangoTextMeasurer : public TextMeasurer {
 public:
  TextExtent Measure(const FontSpec& font, std::wstring_view text) const override {
    if (text.size() == 1) return MeasureCharacter(font, text[0]);
    return MeasureLayout(font, text);
  }

 private:
  static TextExtent MeasureLayout(const FontSpec& font, std::wstring_view text) {
    PangoLayout* layout = ShapedLayout(font, text);
    TextExtent extent = LayoutExtent(layout);
    g_object_unref(layout);
    return extent;
  }

  // Line breaking and caret placement measure every character of a text alone, over and over;
  // the answer for a character of a font never changes, so each is kept for the thread's life.
  static TextExtent MeasureCharacter(const FontSpec& font, wchar_t c) {
    thread_local std::unordered_map<std::string, std::unordered_map<wchar_t, TextExtent>> known;
    thread_local FontSpec lastFont;
    // Points into the outer table. An unordered_map does not move its values when it grows, and
    // nothing is erased here, so the pointer stays valid as fonts are added.
    thread_local std::unordered_map<wchar_t, TextExtent>* lastTable = nullptr;
    // A text's characters come in one font: the font's table is looked up once per run of them.
    if (!lastTable || lastFont.family != font.family || lastFont.pixelSize != font.pixelSize ||
        lastFont.style != font.style) {
      lastTable = &known[FontKey(font)];
      lastFont = font;
    }
    auto it = lastTable->find(c);
    if (it == lastTable->end()) it = lastTable->emplace(c, MeasureLayout(font, std::wstring_view(&c, 1))).first;
    return it->second;
  }
};

}  // namespace

PangoLayout* ShapedLayout(const FontSpec& font, std::wstring_view text, const LayoutShape& shape) {
  // Layouts of long texts (a chat's history) are large and rarely drawn twice alike.
  constexpr std::size_t kLongestKept = 256;
  constexpr std::size_t kLayoutsKept = 1024;
  struct Kept {
    std::unordered_map<std::string, PangoLayout*> layouts;
    // Thread exit gives back the references the table still holds.
    ~Kept() { Clear(); }
    void Clear() {
      for (auto& [key, layout] : layouts) g_object_unref(layout);
      layouts.clear();
    }
  };
  thread_local Kept kept;
  std::string key;
  const bool keep = text.size() <= kLongestKept;
  if (keep) {
    key = FontKey(font);
    key.append(reinterpret_cast<const char*>(&shape.width), sizeof(shape.width));
    key.append(reinterpret_cast<const char*>(&shape.height), sizeof(shape.height));
    key += static_cast<char>(shape.wrap);
    key += static_cast<char>(shape.ellipsize);
    key += static_cast<char>(shape.alignment);
    key += static_cast<char>(shape.singleParagraph);
    // The text comes last: every part between the family's ending zero and the text has a fixed
    // length, so different requests cannot give the same bytes.
    key.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    // The extra reference belongs to the caller, whose unref leaves the kept layout alive.
    if (auto it = kept.layouts.find(key); it != kept.layouts.end()) return PANGO_LAYOUT(g_object_ref(it->second));
  }
  PangoLayout* layout = NewLayout(font, text, shape);
  if (!keep) return layout;
  // A layout still in a caller's hands survives the clearing through that caller's own reference.
  if (kept.layouts.size() >= kLayoutsKept) kept.Clear();  // a bound, not a policy: a repaint refills it
  kept.layouts.emplace(std::move(key), PANGO_LAYOUT(g_object_ref(layout)));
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
