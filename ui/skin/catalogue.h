#pragma once
// Every picture of the skin: its name inside the package, its size and how to draw it.
#include <cairo.h>

#include <functional>
#include <string>
#include <vector>

namespace skin {

struct Picture {
  std::string name;  // e.g. "topbar/btn-call-n.png"; stored as "skin/" + name
  int width;
  int height;
  std::function<void(cairo_t*, int, int)> draw;
};

std::vector<Picture> Catalogue();

}  // namespace skin
