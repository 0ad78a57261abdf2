#pragma once
// Images: 32-bit ARGB bitmaps held as Cairo image surfaces (premultiplied inside).
#include <cstddef>
#include <string>

#include <gdiplus/base.h>

typedef struct _cairo_surface cairo_surface_t;

namespace Gdiplus {

class Image : public GdiplusBase {
 public:
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // PNG bytes in memory; the bytes are decoded at once and need not outlive the image.
  static Image* FromMemory(const void* bytes, std::size_t size);
  static Image* FromFile(const wchar_t* path);

  unsigned GetWidth() const;
  unsigned GetHeight() const;
  Status GetLastStatus() const { return m_status; }

  // Straight (not premultiplied) ARGB of one pixel; 0 outside the image.
  Status GetPixel(int x, int y, Color* color) const;
  Status SetPixel(int x, int y, const Color& color);
  Status SavePng(const std::string& path) const;

  cairo_surface_t* Surface() const { return m_surface; }

 protected:
  explicit Image(cairo_surface_t* surface);
  cairo_surface_t* m_surface = nullptr;
  Status m_status = Ok;
};

class Bitmap : public Image {
 public:
  Bitmap(int width, int height, PixelFormat format = PixelFormat32bppARGB);
  // Over pixels owned elsewhere: 32-bit premultiplied B G R A rows, which must outlive the bitmap.
  Bitmap(int width, int height, int stride, PixelFormat format, std::uint8_t* scan0);
  static Bitmap* FromMemory(const void* bytes, std::size_t size);
  static Bitmap* FromFile(const wchar_t* path);

 private:
  explicit Bitmap(cairo_surface_t* surface) : Image(surface) {}
};

}  // namespace Gdiplus
