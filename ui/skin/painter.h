#pragma once
// Small drawing helpers over Cairo for the skin's pictures.
#include <cairo.h>

#include <string>

#include "palette.h"

namespace skin {

void SetColor(cairo_t* cr, Rgba c);
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double radius);
void FillRoundRect(cairo_t* cr, double x, double y, double w, double h, double radius, Rgba c);
void Circle(cairo_t* cr, double cx, double cy, double radius, Rgba c);
void Line(cairo_t* cr, double x1, double y1, double x2, double y2, double width, Rgba c);
// Text centred in the box, in the skin's CJK face.
void Label(cairo_t* cr, const std::string& utf8, double x, double y, double w, double h, double px, Rgba c,
           bool bold = false);
// A tick inside a box of the given size.
void Tick(cairo_t* cr, double x, double y, double size, double width, Rgba c);
// A head-and-shoulders figure filling the box.
void Person(cairo_t* cr, double x, double y, double size, Rgba body);
// Lightens (amount > 0) or darkens (amount < 0) a colour.
Rgba Shade(Rgba c, double amount);

}  // namespace skin
