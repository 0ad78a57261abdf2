/*
 * Draws the skin's basic shapes, text and figures on a Cairo context the caller owns.
 * FillRoundRect, Circle, Line and Tick each build a path, set the colour, then fill or stroke,
 * which also empties the path for the next shape. RoundRect alone leaves its path on the context
 * for the caller to use. Line and Tick leave their line width, cap and colour set on the context.
 */
#include "painter.h"

#include <pango/pangocairo.h>

#include <cmath>

namespace skin {

void SetColor(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Limits the radius to half the shorter side so the corner arcs cannot overlap: a 40 x 10 box
  // asked for r 8 gets 5 and becomes a pill.
  r = std::min(r, std::min(w, h) / 2);
  // Without a new sub-path, cairo_arc would draw a line from any current point to the start of the
  // first arc.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void FillRoundRect(cairo_t* cr, double x, double y, double w, double h, double r, Rgba c) {
  RoundRect(cr, x, y, w, h, r);
  SetColor(cr, c);
  cairo_fill(cr);
}

void Circle(cairo_t* cr, double cx, double cy, double radius, Rgba c) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  SetColor(cr, c);
  cairo_fill(cr);
}

void Line(cairo_t* cr, double x1, double y1, double x2, double y2, double width, Rgba c) {
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  SetColor(cr, c);
  cairo_stroke(cr);
}

void Label(cairo_t* cr, const std::string& utf8, double x, double y, double w, double h, double px, Rgba c, bool bold) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei");
  // An absolute size is in device units, so px does not depend on the font resolution.
  pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout, font);
  // The layout keeps its own copy of the description, so this one can go now.
  pango_font_description_free(font);
  pango_layout_set_text(layout, utf8.c_str(), -1);
  int tw, th;
  pango_layout_get_pixel_size(layout, &tw, &th);
  SetColor(cr, c);
  cairo_move_to(cr, x + (w - tw) / 2, y + (h - th) / 2);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

void Tick(cairo_t* cr, double x, double y, double s, double width, Rgba c) {
  cairo_move_to(cr, x + s * 0.22, y + s * 0.52);
  cairo_line_to(cr, x + s * 0.42, y + s * 0.72);
  cairo_line_to(cr, x + s * 0.78, y + s * 0.30);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  SetColor(cr, c);
  cairo_stroke(cr);
}

void Person(cairo_t* cr, double x, double y, double s, Rgba body) {
  Circle(cr, x + s / 2, y + s / 2, s / 2, Shade(body, 0.75));
  // A Cairo clip can only shrink, so save and restore are the way to lift it after the figure.
  cairo_save(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + s / 2, y + s / 2, s / 2, 0, 2 * M_PI);
  cairo_clip(cr);
  Circle(cr, x + s / 2, y + s * 0.40, s * 0.18, body);
  cairo_new_sub_path(cr);
  // The upper half of a circle centred near the bottom edge makes the shoulders; the clip cuts
  // what falls outside the disc.
  cairo_arc(cr, x + s / 2, y + s * 0.98, s * 0.34, M_PI, 2 * M_PI);
  SetColor(cr, body);
  cairo_fill(cr);
  cairo_restore(cr);
}

Rgba Shade(Rgba c, double amount) {
  // Moves a channel towards 1 or 0 by a share of the distance: 0.2 with amount 0.75 gives 0.8, and
  // with -0.5 gives 0.1. Amounts from -1 to 1 keep channels within 0 to 1.
  auto mix = [amount](double v) { return amount >= 0 ? v + (1 - v) * amount : v * (1 + amount); };
  return {mix(c.r), mix(c.g), mix(c.b), c.a};
}

}  // namespace skin
