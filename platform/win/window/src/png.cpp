// Saving a picture as PNG, through Cairo (which keeps the same pre-multiplied ARGB layout).
#include <win/display.h>

#include <cairo.h>

#include <cstring>

namespace win {

bool SavePng(const Image& image, const std::string& path) {
  if (image.Empty()) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return false;
  // Cairo asks for a flush before its pixels are touched directly, and for mark_dirty afterwards
  // so that it sees the change.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Rows are copied one by one because Cairo's stride is in bytes and may exceed width * 4, while
  // the image's rows are packed.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(data + static_cast<ptrdiff_t>(stride) * y, &image.pixels[static_cast<size_t>(y) * image.width],
                static_cast<size_t>(image.width) * 4);
  cairo_surface_mark_dirty(surface);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace win
