/*
 * Builds the list of skin pictures, each with a package name, a size and a closure that paints it
 * later. Nothing is drawn here: the closures run once the list is returned, so they hold their
 * colours, labels and states by value. Small helpers paint shared shapes such as pills, boxes and
 * glyphs, while others return a painter that takes a state. One stem then becomes several pictures
 * by binding that painter to each state. The order of the list is the order in which its user
 * meets the pictures.
 */
#include "catalogue.h"

#include <cmath>

#include "painter.h"

namespace skin {
namespace {

using Draw = std::function<void(cairo_t*, int, int)>;

// File name endings for the three looks of a control. The ending goes between stem and ".png", so
// "frame-close" gives "frame-close-n.png" with dashes and "callclient/send_btn" gives
// "callclient/send_btn_n.png" with underscores.
struct Suffixes {
  const char* normal;
  const char* hover;
  const char* pressed;
};
constexpr Suffixes kDash{"-n", "-m", "-p"};
constexpr Suffixes kUnderscoreM{"_n", "_m", "_p"};

// Adds the normal, mouse-over and pressed looks of one picture.
void AddStates(std::vector<Picture>& out, const std::string& stem, Suffixes s, int w, int h,
               const std::function<void(cairo_t*, int, int, State)>& draw) {
  // Each picture gets its own copy of the painter with one state bound to it, which turns a
  // four-argument painter into the three-argument one that Picture holds. Disabled is not made
  // here; a control that needs it adds that picture itself.
  for (auto [suffix, state] :
       {std::pair{s.normal, State::Normal}, {s.hover, State::Hover}, {s.pressed, State::Pressed}})
    out.push_back({stem + suffix + ".png", w, h,
                   [draw, state = state](cairo_t* cr, int ww, int hh) { draw(cr, ww, hh, state); }});
}

// Hover and pressed shift the base colour by equal steps in opposite directions. Disabled ignores
// the base, so buttons of different colours share one grey when disabled.
Rgba ByState(Rgba base, State s) {
  switch (s) {
    case State::Hover:
      return Shade(base, 0.15);
    case State::Pressed:
      return Shade(base, -0.15);
    case State::Disabled:
      return Shade(Hex(0xb0b5bd), 0.2);
    default:
      return base;
  }
}

// A flat rounded button with a centred label.
std::function<void(cairo_t*, int, int, State)> FlatButton(std::string label, Rgba base, double px, double radius = 4) {
  // The label is copied into the closure because the parameter is gone by the time the picture is
  // painted. The button is inset by half a pixel on each side, so an 80 x 26 picture holds a 79 x
  // 25 body.
  return [label, base, px, radius](cairo_t* cr, int w, int h, State s) {
    FillRoundRect(cr, 0.5, 0.5, w - 1, h - 1, radius, ByState(base, s));
    Label(cr, label, 0, 0, w, h, px, s == State::Disabled ? Hex(0xf4f4f4) : kWhite, true);
  };
}

// The console's program pictures: its icons (128 and 129 the program, 134 the voice link up, 135
// down), the slide-in alert's frame bitmap 137 (magenta is transparent) and the tray icon file.
void AddConsoleResources(std::vector<Picture>& out) {
  // A function that makes painters: the outer call fixes the body colour, the inner one draws. All
  // measures but the one-pixel inset follow the size, so the 16 and 32 pixel icons share this
  // code.
  const auto icon = [](Rgba body) {
    return [body](cairo_t* cr, int w, int h) {
      FillRoundRect(cr, 1, 1, w - 2, h - 2, w / 5.0, body);
      Person(cr, w * 0.2, h * 0.18, w * 0.6, kWhite);
    };
  };
  out.push_back({"res/icon-128.png", 32, 32, icon(kAccent)});
  out.push_back({"res/icon-129.png", 16, 16, icon(kAccent)});
  out.push_back({"res/icon-134.png", 32, 32, icon(kAccent)});
  out.push_back({"res/icon-135.png", 32, 32, icon(kMuted)});
  out.push_back({"trayico.ico", 32, 32, icon(kAccent)});
  // Three areas share this bitmap: the 135 x 100 frame at the top left, two 38 x 21 close button
  // cells below it from y = 100, and magenta everywhere else.
  out.push_back({"res/bitmap-137.png", 182, 138, [](cairo_t* cr, int, int) {
                   SetColor(cr, Hex(0xff00ff));
                   cairo_paint(cr);
                   // Hard edges: only magenta itself is left out, and a blend of it with the
                   // border would show as a pink fringe at the corners.
                   cairo_save(cr);
                   cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                   FillRoundRect(cr, 0, 0, 135, 100, 5, kBorder);
                   FillRoundRect(cr, 1, 1, 133, 98, 4, kSurface);
                   cairo_rectangle(cr, 1, 1, 133, 24);
                   SetColor(cr, Hex(0xdbe8f5));
                   cairo_fill(cr);
                   // Brings smoothing back for the crosses below. They lie wholly on the opaque
                   // button cells, so their soft edges never blend with magenta.
                   cairo_restore(cr);
                   // State 0 is the plain cell at x = 0, state 1 the highlighted one at x = 38.
                   // The cross runs from x + 14 to x + 24, which centres it on the cell's middle
                   // at x + 19.
                   for (int state = 0; state < 2; ++state) {
                     const double x = state * 38;
                     cairo_rectangle(cr, x, 100, 38, 21);
                     SetColor(cr, state ? kDanger : Hex(0xdbe8f5));
                     cairo_fill(cr);
                     Line(cr, x + 14, 105, x + 24, 115, 1.5, state ? kWhite : kInk);
                     Line(cr, x + 24, 105, x + 14, 115, 1.5, state ? kWhite : kInk);
                   }
                 }});
}

// The dark soft shadow of a frame; the frame covers (9, 9) to (w - 15, h - 15).
void Shadow(cairo_t* cr, int w, int h) {
  cairo_surface_t* target = cairo_get_target(cr);
  // The pixels are written directly below, so cairo must first finish its pending drawing, and
  // afterwards be told by cairo_surface_mark_dirty that the memory changed.
  cairo_surface_flush(target);
  unsigned char* data = cairo_image_surface_get_data(target);
  int stride = cairo_image_surface_get_stride(target);
  // The box that casts the shadow is not quite the frame: for 40 x 40 it spans 9 to 26 across and
  // 11 to 27 down, the frame 9 to 25 both ways. The shadow thus falls lower and slightly to the
  // right.
  const double left = 9, top = 11, right = w - 14, bottom = h - 13, sigma = 4.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double dx = std::max({left - px, 0.0, px - right}), dy = std::max({top - py, 0.0, py - bottom});
      // Clear where the frame lies: the shadow window sits above it and must neither darken
      // its edges nor take its clicks.
      bool underFrame = px > 9 && px < w - 15 && py > 9 && py < h - 15;
      // Opacity falls off with the distance to the box, which is zero inside it. For pixel (2, 20)
      // of a 40 x 40 picture dx is 6.5 and dy 0, so a = 0.30 * exp(-42.25 / 32), about 0.08,
      // stored as alpha 20.
      double a = underFrame ? 0.0 : 0.30 * std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
      // The stride counts bytes and may exceed four times the width, so the row offset is added
      // before the cast to 32-bit pixels.
      auto* p = reinterpret_cast<std::uint32_t*>(data + y * stride) + x;
      *p = static_cast<std::uint32_t>(std::lround(a * 255)) << 24;  // black: premultiplied colour stays 0
    }
  cairo_surface_mark_dirty(target);
}

// The normal look has no back, which leaves the picture transparent around the glyph. Otherwise
// the close button gets a red back and a white cross, while the minimise button gets a faint white
// back and keeps its glyph colour.
void FrameButton(cairo_t* cr, int w, int h, State s, bool close) {
  if (s != State::Normal) {
    Rgba back =
        close ? (s == State::Hover ? kDanger : Shade(kDanger, -0.2)) : Hex(0xffffff, s == State::Hover ? 0.16 : 0.28);
    FillRoundRect(cr, 0, 0, w, h, 3, back);
  }
  Rgba glyph = (close && s != State::Normal) ? kWhite : kTitleGlyph;
  if (close) {
    Line(cr, 4.5, 4.5, w - 4.5, h - 4.5, 1.6, glyph);
    Line(cr, w - 4.5, 4.5, 4.5, h - 4.5, 1.6, glyph);
  } else {
    // With h = 16 the stroke is centred at y = 8.5, the middle of a pixel row, so it blurs equally
    // above and below.
    Line(cr, 4, h / 2.0 + 0.5, w - 4, h / 2.0 + 0.5, 1.6, glyph);
  }
}

// Two circles form the top and a bar with fully round ends the base. The bar starts at the height
// of the left circle's centre, so the three overlap without a gap.
void Cloud(cairo_t* cr, int w, int h) {
  Rgba c = kAccentLight;
  Circle(cr, w * 0.38, h * 0.52, w * 0.22, c);
  Circle(cr, w * 0.60, h * 0.44, w * 0.26, c);
  FillRoundRect(cr, w * 0.12, h * 0.52, w * 0.76, h * 0.28, h * 0.14, c);
}

// A top-bar tab: a label, a thin accent line when selected.
std::function<void(cairo_t*, int, int, State)> Tab(std::string label) {
  // Pressed doubles as the selected look. Its accent line stops 24 pixels short of either side: on
  // a 160 x 40 tab it is 112 wide and fills the bottom three pixels.
  return [label](cairo_t* cr, int w, int h, State s) {
    if (s == State::Hover) FillRoundRect(cr, 0, 0, w, h, 0, Hex(0xffffff, 0.08));
    if (s == State::Pressed) {
      FillRoundRect(cr, 0, 0, w, h, 0, Hex(0xffffff, 0.12));
      FillRoundRect(cr, 24, h - 3, w - 48, 3, 1.5, kAccentLight);
    }
    Label(cr, label, 0, 0, w, h, 15, s == State::Normal ? kTitleGlyph : kWhite, s == State::Pressed);
  };
}

// The empty box is two fills, border colour first and white one pixel further in, which leaves a
// one-pixel outline.
void Box(cairo_t* cr, int w, int h, bool ticked) {
  if (ticked) {
    FillRoundRect(cr, 1, 1, w - 2, h - 2, 3, kAccent);
    Tick(cr, 1, 1, w - 2, 1.8, kWhite);
  } else {
    FillRoundRect(cr, 1, 1, w - 2, h - 2, 3, kBorder);
    FillRoundRect(cr, 2, 2, w - 4, h - 4, 2, kWhite);
  }
}

// A radius of half the height makes the ends half circles; this expects a picture at least as wide
// as it is high.
void Pill(cairo_t* cr, int w, int h, Rgba c) { FillRoundRect(cr, 0, 0, w, h, h / 2.0, c); }

void StatusDot(cairo_t* cr, int w, int h, bool ok) {
  Circle(cr, w / 2.0, h / 2.0, w / 2.0 - 1, ok ? kSuccess : kDanger);
  if (ok) {
    Tick(cr, 1, 1, w - 2, 1.8, kWhite);
  } else {
    Line(cr, w * 0.34, h * 0.34, w * 0.66, h * 0.66, 1.8, kWhite);
    Line(cr, w * 0.66, h * 0.34, w * 0.34, h * 0.66, 1.8, kWhite);
  }
}

// Bubble pieces 1 to 10: a 3 x 3 cut of one rounded body (corners, edges, centre), then the
// tail. The column on the tail's side is 6 pixels wider and keeps them free for the tail.
void AddBubble(std::vector<Picture>& out, const std::string& stem, bool tailLeft, Rgba fill) {
  const int margin = 6, cell = 10;
  // With the tail on the left the widths are 16, 10, 10 and the columns start at 0, 16, 26; on the
  // right they are 10, 10, 16 and start at 0, 10, 20.
  const int widths[3] = {cell + (tailLeft ? margin : 0), cell, cell + (tailLeft ? 0 : margin)};
  const int lefts[3] = {0, widths[0], widths[0] + cell};
  // Either way the body is 36 - 6 = 30 pixels wide, like its height of three cells. Its corner
  // radius of 8 must stay below the cell size of 10, so that the curves lie in the corner pieces
  // and the edge pieces are uniform along their length.
  const double bodyX = tailLeft ? margin : 0, bodyW = widths[0] + cell + widths[2] - margin;
  for (int k = 0; k < 9; ++k) {
    const int row = k / 3, col = k % 3;
    out.push_back({stem + std::to_string(k + 1) + ".png", widths[col], cell, [=](cairo_t* cr, int, int) {
                     // Every piece draws the whole body, shifted so that its own cell lands on the
                     // picture; the surface cuts off the rest. For k = 5 that is row 1, column 2,
                     // so a left-tailed bubble moves by (-26, -10) and gives piece 6.
                     cairo_translate(cr, -lefts[col], -row * cell);
                     FillRoundRect(cr, bodyX, 0, bodyW, 3 * cell, 8, fill);
                   }});
  }
  out.push_back({stem + "10.png", 20, 14, [=](cairo_t* cr, int w, int h) {
                   // The triangle's tip touches the outer edge and its base lies 8 pixels in, two
                   // more than the margin kept free: from x = 0 to 8 on the left, from 20 to 12 on
                   // the right.
                   const double tip = tailLeft ? 0 : w, base = tailLeft ? margin + 2 : w - margin - 2;
                   SetColor(cr, fill);
                   cairo_move_to(cr, tip, h / 2.0);
                   cairo_line_to(cr, base, 1);
                   cairo_line_to(cr, base, h - 1);
                   cairo_close_path(cr);
                   cairo_fill(cr);
                 }});
}

// The kind is matched by text, and an unknown one leaves the picture empty. Any state but normal
// and hover takes the dark accent.
void Glyph(cairo_t* cr, int w, int h, State s, const std::string& kind) {
  Rgba c = s == State::Normal ? kMuted : s == State::Hover ? kAccent : kAccentDark;
  if (kind == "play") {
    SetColor(cr, c);
    cairo_move_to(cr, w * 0.3, h * 0.2);
    cairo_line_to(cr, w * 0.8, h * 0.5);
    cairo_line_to(cr, w * 0.3, h * 0.8);
    cairo_close_path(cr);
    cairo_fill(cr);
  } else if (kind == "edit") {
    Line(cr, w * 0.25, h * 0.75, w * 0.75, h * 0.25, 2.2, c);
    Line(cr, w * 0.2, h * 0.85, w * 0.8, h * 0.85, 1.2, c);
  } else if (kind == "close") {
    Line(cr, w * 0.28, h * 0.28, w * 0.72, h * 0.72, 1.8, c);
    Line(cr, w * 0.72, h * 0.28, w * 0.28, h * 0.72, 1.8, c);
  } else if (kind == "call") {
    Circle(cr, w / 2.0, h / 2.0, w / 2.0 - 1, c);
    Circle(cr, w / 2.0, h / 2.0, w / 5.0, kWhite);
  }
}

}  // namespace

std::vector<Picture> Catalogue() {
  std::vector<Picture> out;
  out.push_back({"shadow.png", 40, 40, Shadow});
  AddStates(out, "frame-close", kDash, 16, 16,
            [](cairo_t* cr, int w, int h, State s) { FrameButton(cr, w, h, s, true); });
  AddStates(out, "frame-min", kDash, 16, 16,
            [](cairo_t* cr, int w, int h, State s) { FrameButton(cr, w, h, s, false); });
  out.push_back({"cloud.png", 16, 16, Cloud});

  AddStates(out, "topbar/btn-monitor", kDash, 160, 40, Tab("逃费监控"));
  AddStates(out, "topbar/btn-call", kDash, 160, 40, Tab("呼叫管理"));
  AddStates(out, "topbar/btn-broadcast", kDash, 160, 40, Tab("语音广播"));
  out.push_back(
      {"topbar/mark.png", 8, 8, [](cairo_t* cr, int w, int h) { Circle(cr, w / 2.0, h / 2.0, w / 2.0, kDanger); }});
  out.push_back({"top.png", 64, 40, [](cairo_t* cr, int w, int h) { FillRoundRect(cr, 0, 0, w, h, 0, kTitle); }});
  out.push_back({"topbar/call-count-bg.png", 20, 16, [](cairo_t* cr, int w, int h) { Pill(cr, w, h, kDanger); }});

  out.push_back({"btn26px_n.png", 80, 26, [](cairo_t* cr, int w, int h) {
                   // Two fills one pixel apart give the outline; the inner radius is one smaller
                   // so that the border keeps its width round the corners.
                   FillRoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3, kBorder);
                   FillRoundRect(cr, 1.5, 1.5, w - 3, h - 3, 2, kWhite);
                 }});
  out.push_back({"btn26px_h.png", 80, 26, [](cairo_t* cr, int w, int h) {
                   FillRoundRect(cr, 0.5, 0.5, w - 1, h - 1, 3, kAccent);
                   FillRoundRect(cr, 1.5, 1.5, w - 3, h - 3, 2, Hex(0xeaf4fd));
                 }});
  AddStates(out, "calladmin/btn-nulhostcast", kDash, 175, 55, FlatButton("空机播报", kAccent, 18, 6));
  AddStates(out, "calladmin/call", kDash, 16, 16,
            [](cairo_t* cr, int w, int h, State s) { Glyph(cr, w, h, s, "call"); });
  out.push_back({"calladmin/com_down.png", 12, 12, [](cairo_t* cr, int w, int h) {
                   Line(cr, w * 0.22, h * 0.38, w * 0.5, h * 0.66, 1.6, kMuted);
                   Line(cr, w * 0.5, h * 0.66, w * 0.78, h * 0.38, 1.6, kMuted);
                 }});

  out.push_back({"callclient/bottom.png", 560, 53, [](cairo_t* cr, int w, int h) {
                   FillRoundRect(cr, 0, 0, w, h, 0, kSurface);
                   // A one-pixel line centred at y = 0.5 covers exactly the top pixel row; at y =
                   // 0 half of it would fall outside.
                   Line(cr, 0, 0.5, w, 0.5, 1, Hex(0xa5cdec));
                 }});
  // The call buttons join these as d, h, n, p into the cells normal, hover, pressed, disabled.
  for (auto [name, state] : {std::pair{"callclient/call_btn_d.png", State::Normal},
                             {"callclient/call_btn_h.png", State::Hover},
                             {"callclient/call_btn_n.png", State::Pressed},
                             {"callclient/call_btn_p.png", State::Disabled}})
    out.push_back({name, 300, 120, [state = state](cairo_t* cr, int w, int h) {
                     // FlatButton only returns a painter, so it is called at once with this
                     // picture's state.
                     FlatButton("呼叫网管", kAccent, 30, 12)(cr, w, h, state);
                   }});
  out.push_back({"callclient/count_tip.png", 20, 16, [](cairo_t* cr, int w, int h) { Pill(cr, w, h, kDanger); }});
  AddBubble(out, "callclient/from2to/talka", true, Hex(0xe9edf2));
  AddBubble(out, "callclient/from2to/talkb", false, Hex(0xcfe6fc));
  // The seat's call area (call window) and banner (chat window): a calm gradient behind the call button.
  for (auto [name, height] : {std::pair{"callclient/logon1.png", 210}, {"callclient/logon2.png", 120}})
    out.push_back({name, 560, height, [](cairo_t* cr, int w, int h) {
                     cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
                     cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.45, 0.74);
                     cairo_pattern_add_color_stop_rgb(sky, 1, 0.35, 0.66, 0.92);
                     cairo_set_source(cr, sky);
                     cairo_paint(cr);
                     // Drops only this function's reference; the context keeps its own to the
                     // current source.
                     cairo_pattern_destroy(sky);
                     // Both circles reach past the picture's edges and are cut there. At 560 x 210
                     // this one is centred at (67.2, 168) with radius 73.5, so it leaves at the
                     // left and the bottom.
                     Circle(cr, w * 0.12, h * 0.8, h * 0.35, Hex(0xffffff, 0.08));
                     Circle(cr, w * 0.9, h * 0.2, h * 0.3, Hex(0xffffff, 0.08));
                   }});
  // The seat's tray and window icons: connected (resource 128) and not connected (129).
  for (auto [name, connected] :
       {std::pair{"callclient/icon-connected.png", true}, {"callclient/icon-disconnected.png", false}})
    out.push_back({name, 32, 32, [connected = connected](cairo_t* cr, int w, int h) {
                     FillRoundRect(cr, 1, 1, w - 2, h - 2, 7, connected ? kAccent : kMuted);
                     Label(cr, "呼", 0, 0, w, h, 20, kWhite, true);
                     Circle(cr, w - 7, h - 7, 5, connected ? kSuccess : kDanger);
                   }});
  out.push_back({"callclient/man_from.png", 48, 48, [](cairo_t* cr, int w, int) { Person(cr, 0, 0, w, kAccent); }});
  out.push_back({"callclient/man_to.png", 48, 48, [](cairo_t* cr, int w, int) { Person(cr, 0, 0, w, Hex(0x6c7a89)); }});
  AddStates(out, "callclient/send_btn", kUnderscoreM, 85, 35, FlatButton("发送", kAccent, 14));
  AddConsoleResources(out);
  AddStates(out, "callclient/sendmsg_btn", kUnderscoreM, 40, 40, [](cairo_t* cr, int w, int h, State s) {
    FillRoundRect(cr, 4, 6, w - 8, h - 14, 8, ByState(kAccent, s));
    SetColor(cr, ByState(kAccent, s));
    // The tail starts at h - 9, one pixel above the bubble's lower edge at h - 8, so the shapes
    // overlap without a seam. cairo_fill closes the open triangle itself.
    cairo_move_to(cr, 12, h - 9);
    cairo_line_to(cr, 12, h - 2);
    cairo_line_to(cr, 20, h - 9);
    cairo_fill(cr);
  });
  out.push_back({"callclient/time.png", 60, 16, [](cairo_t* cr, int w, int h) { Pill(cr, w, h, Hex(0xdfe5ec)); }});

  AddStates(out, "chargeview/icon/btn-restart", kDash, 60, 20, FlatButton("重启", kAccent, 12, 3));
  AddStates(out, "chargeview/icon/btn-shutdown", kDash, 60, 20, FlatButton("关机", kDanger, 12, 3));
  // The same two boxes are stored twice, at the top level and under "logon/", so a change here
  // alters both sets.
  for (const char* prefix : {"", "logon/"}) {
    out.push_back({std::string(prefix) + "check.png", 16, 16, [](cairo_t* cr, int w, int h) { Box(cr, w, h, true); }});
    out.push_back(
        {std::string(prefix) + "uncheck.png", 16, 16, [](cairo_t* cr, int w, int h) { Box(cr, w, h, false); }});
  }
  out.push_back({"logon/logon.png", 420, 90, [](cairo_t* cr, int w, int h) {
                   cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
                   cairo_pattern_add_color_stop_rgb(g, 0, kAccentDark.r, kAccentDark.g, kAccentDark.b);
                   cairo_pattern_add_color_stop_rgb(g, 1, kAccent.r, kAccent.g, kAccent.b);
                   cairo_set_source(cr, g);
                   cairo_paint(cr);
                   cairo_pattern_destroy(g);
                   Label(cr, "Tolvane", 0, 0, w, h, 30, kWhite, true);
                 }});
  AddStates(out, "logon/btn-logon", kDash, 200, 30, FlatButton("登 录", kAccent, 14));
  out.push_back({"menu/open.png", 16, 16, [](cairo_t* cr, int w, int h) {
                   FillRoundRect(cr, 2, 3, w - 4, h - 6, 2, kAccent);
                   FillRoundRect(cr, 3, 6, w - 6, h - 10, 1, kWhite);
                 }});
  out.push_back({"stauts/connect-ok.png", 18, 18, [](cairo_t* cr, int w, int h) { StatusDot(cr, w, h, true); }});
  out.push_back({"stauts/connect-unok.png", 18, 18, [](cairo_t* cr, int w, int h) { StatusDot(cr, w, h, false); }});
  out.push_back({"systemset/slider.png", 18, 18, [](cairo_t* cr, int w, int h) {
                   // The white disc is 3.5 pixels smaller in radius, 5 against 8.5, which leaves a
                   // green ring.
                   Circle(cr, w / 2.0, h / 2.0, w / 2.0 - 0.5, kSuccess);
                   Circle(cr, w / 2.0, h / 2.0, w / 2.0 - 4, kWhite);
                 }});
  for (auto [name, ok] :
       {std::pair{"charge-ok", true}, {"charge-unok", false}, {"broadcast-ok", true}, {"broadcast-unok", false}})
    out.push_back({std::string("bottom_panel/icon-") + name + ".png", 16, 16, [ok = ok](cairo_t* cr, int w, int h) {
                     Circle(cr, w / 2.0, h / 2.0, w / 2.0 - 2, ok ? kSuccess : kMuted);
                   }});
  // Gives names such as "broadcast/play-broadcast-n.png". The kind must be one that Glyph knows,
  // and it is captured as a string because Glyph compares text.
  for (const char* kind : {"play", "edit", "close"})
    AddStates(out, std::string("broadcast/") + kind + "-broadcast", kDash, 16, 16,
              [kind = std::string(kind)](cairo_t* cr, int w, int h, State s) { Glyph(cr, w, h, s, kind); });
  return out;
}

}  // namespace skin
