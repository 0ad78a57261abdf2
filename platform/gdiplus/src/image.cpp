/*
 * Keeps each image as a cairo surface and decodes PNG data into ARGB32 ones. File and memory input
 * both pass through AsArgb, and the Bitmap factories wrap the result in an object the caller must
 * delete, or return null when decoding fails. An Image releases its surface on destruction. Stored
 * pixels have their colours multiplied by alpha, so GetPixel and SetPixel convert to and from
 * plain colours.
 */
#include <gdiplus/image.h>

#include <cairo.h>

#include <cstring>

#include "utf8.h"

namespace Gdiplus {
namespace {

// Read position in the caller's buffer, moved on by ReadBytes as cairo asks for more.
struct ByteReader {
  const unsigned char* next;
  std::size_t left;
};

cairo_status_t ReadBytes(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<ByteReader*>(closure);
  // cairo expects exactly the length it asked for, so truncated data must fail here instead of
  // giving a short read.
  if (length > reader->left) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->next, length);
  reader->next += length;
  reader->left -= length;
  return CAIRO_STATUS_SUCCESS;
}

// PNG decoding yields RGB24 for opaque files; every image here is ARGB32.
cairo_surface_t* AsArgb(cairo_surface_t* decoded) {
  // Takes over the decoded surface: it is either returned or destroyed. cairo reports failure
  // through an error surface, not a null pointer, hence the status check.
  if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(decoded);
    return nullptr;
  }
  if (cairo_image_surface_get_format(decoded) == CAIRO_FORMAT_ARGB32) return decoded;
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(decoded),
                                                     cairo_image_surface_get_height(decoded));
  cairo_t* cr = cairo_create(argb);
  cairo_set_source_surface(cr, decoded, 0, 0);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(decoded);
  return argb;
}

cairo_surface_t* DecodePng(const void* bytes, std::size_t size) {
  if (!bytes || size == 0) return nullptr;
  ByteReader reader{static_cast<const unsigned char*>(bytes), size};
  return AsArgb(cairo_image_surface_create_from_png_stream(ReadBytes, &reader));
}

cairo_surface_t* LoadPng(const wchar_t* path) {
  if (!path) return nullptr;
  return AsArgb(cairo_image_surface_create_from_png(detail::ToUtf8(path).c_str()));
}

std::uint32_t* PixelAt(cairo_surface_t* surface, int x, int y) {
  // The stride counts bytes, so the row is found before casting to 32-bit pixels. Callers check
  // the range of x and y first.
  unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  return reinterpret_cast<std::uint32_t*>(row) + x;
}

}  // namespace

Image::Image(cairo_surface_t* surface) : m_surface(surface) {}

Image::~Image() { cairo_surface_destroy(m_surface); }

Image* Image::FromMemory(const void* bytes, std::size_t size) { return Bitmap::FromMemory(bytes, size); }

Image* Image::FromFile(const wchar_t* path) { return Bitmap::FromFile(path); }

unsigned Image::GetWidth() const { return static_cast<unsigned>(cairo_image_surface_get_width(m_surface)); }

unsigned Image::GetHeight() const { return static_cast<unsigned>(cairo_image_surface_get_height(m_surface)); }

Status Image::GetPixel(int x, int y, Color* color) const {
  if (x < 0 || y < 0 || x >= static_cast<int>(GetWidth()) || y >= static_cast<int>(GetHeight())) {
    *color = Color(0);
    return InvalidParameter;
  }
  // Pending cairo drawing must land in memory before the pixels are read directly.
  cairo_surface_flush(m_surface);
  std::uint32_t p = *PixelAt(m_surface, x, y);
  unsigned a = p >> 24;
  // With zero alpha the colour is lost, and the division below would be by zero.
  if (a == 0) {
    *color = Color(0);
    return Ok;
  }
  // Undoes the alpha multiplication, rounding to nearest: alpha 128 and stored 64 give (64 * 255 +
  // 64) / 128 = 128.
  auto straight = [a](unsigned c) { return static_cast<std::uint8_t>((c * 255 + a / 2) / a); };
  *color =
      Color(static_cast<std::uint8_t>(a), straight((p >> 16) & 0xff), straight((p >> 8) & 0xff), straight(p & 0xff));
  return Ok;
}

Status Image::SetPixel(int x, int y, const Color& color) {
  if (x < 0 || y < 0 || x >= static_cast<int>(GetWidth()) || y >= static_cast<int>(GetHeight()))
    return InvalidParameter;
  unsigned a = color.GetA();
  // The reverse step: colour 128 at alpha 128 is stored as (128 * 128 + 127) / 255 = 64.
  auto pre = [a](unsigned c) { return (c * a + 127) / 255; };
  cairo_surface_flush(m_surface);
  *PixelAt(m_surface, x, y) = (a << 24) | (pre(color.GetR()) << 16) | (pre(color.GetG()) << 8) | pre(color.GetB());
  // Tells cairo the memory changed behind its back, so it drops anything it has cached for the
  // surface.
  cairo_surface_mark_dirty(m_surface);
  return Ok;
}

Status Image::SavePng(const std::string& path) const {
  return cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS ? Ok : GenericError;
}

Bitmap::Bitmap(int width, int height, PixelFormat)
    : Image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width > 0 ? width : 0, height > 0 ? height : 0)) {
  // The surface exists even for a bad size, with that dimension set to zero, so the other methods
  // still work; the status alone tells the caller.
  if (width <= 0 || height <= 0) m_status = InvalidParameter;
}

Bitmap::Bitmap(int width, int height, int stride, PixelFormat, std::uint8_t* scan0)
    : Image(cairo_image_surface_create_for_data(scan0, CAIRO_FORMAT_ARGB32, width, height, stride)) {
  // The pixels at scan0 are borrowed and must outlive the bitmap. A stride cairo cannot use shows
  // up as an error surface.
  if (cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) m_status = InvalidParameter;
}

Bitmap* Bitmap::FromMemory(const void* bytes, std::size_t size) {
  cairo_surface_t* surface = DecodePng(bytes, size);
  return surface ? new Bitmap(surface) : nullptr;
}

Bitmap* Bitmap::FromFile(const wchar_t* path) {
  cairo_surface_t* surface = LoadPng(path);
  return surface ? new Bitmap(surface) : nullptr;
}

}  // namespace Gdiplus
