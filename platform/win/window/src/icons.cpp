// Icon handles, the program's icon resources, .ico files and drawing icons into DCs.
#include "gdi_objects.h"

#include <win/icon.h>
#include <win/unicode.h>

#include <cairo.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

using namespace win::detail;

namespace {

// Keeps decoded pictures under made-up handle numbers and draws them into DCs. A picture comes
// from the caller, from a registered resource or from an .ico file, whose entries are decoded to
// premultiplied ARGB and scaled before a handle is added. One table shared by all threads holds
// handles and resources, and its lock is taken for each lookup or change but not while decoding,
// scaling or drawing. Drawing works on a copy of the picture, so destroying the icon meanwhile
// does not disturb it.
struct Icons {
  std::mutex lock;
  uintptr_t next = 0x30000;
  std::map<uintptr_t, std::shared_ptr<const win::Image>> handles;
  std::map<UINT, win::Image> resources;
};

// Made on first use and never deleted, so the table can still be used while other static objects
// are destroyed at exit.
Icons& TheIcons() {
  static Icons* icons = new Icons;
  return *icons;
}

// Scales with Cairo's good filter; the layouts of Image and Cairo's ARGB32 are the same.
win::Image Scale(const win::Image& in, int width, int height) {
  // A width or height of 0 means no scaling: callers pass on the 0 they were given and get the
  // picture at its own size.
  if (in.Empty() || width <= 0 || height <= 0 || (width == in.width && height == in.height)) return in;
  // Cairo only reads from the source, which is why the const can be cast away. Neither surface
  // owns its pixels, so both vectors must outlive them.
  cairo_surface_t* src =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(in.pixels.data())),
                                          CAIRO_FORMAT_ARGB32, in.width, in.height, in.width * 4);
  win::Image out;
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<size_t>(width) * height, 0);
  cairo_surface_t* dst = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(out.pixels.data()),
                                                             CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(dst);
  // The scale has to be set before the source, because Cairo fixes a source to the coordinates in
  // force when it is set. From 32 to 16 pixels the factor is 0.5.
  cairo_scale(cr, static_cast<double>(width) / in.width, static_cast<double>(height) / in.height);
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
  cairo_surface_destroy(src);
  return out;
}

// Copying the bytes allows any alignment of the offset. There is no bounds check here, so callers
// compare the size of the data first.
uint32_t Read32(const std::string& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

uint16_t Read16(const std::string& b, size_t at) {
  uint16_t v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// Cairo pulls the file through the callback, which hands out the bytes in order and reports an
// error once they run short. A failed read or another pixel format gives an empty image.
win::Image DecodePng(const std::string& bytes) {
  struct Reader {
    const std::string* data;
    size_t at;
  } reader{&bytes, 0};
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* out, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->data->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, r->data->data() + r->at, length);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  win::Image img;
  const cairo_format_t format = cairo_image_surface_get_format(s);
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
      (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24)) {
    img.width = cairo_image_surface_get_width(s);
    img.height = cairo_image_surface_get_height(s);
    img.pixels.resize(static_cast<size_t>(img.width) * img.height);
    // Cairo may pad its rows, while Image has none, so the rows are copied one at a time.
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < img.height; ++y)
      std::memcpy(&img.pixels[static_cast<size_t>(y) * img.width], cairo_image_surface_get_data(s) + stride * y,
                  static_cast<size_t>(img.width) * 4);
    if (format == CAIRO_FORMAT_RGB24)  // an opaque picture: the unused byte becomes full alpha
      for (uint32_t& p : img.pixels) p |= 0xFF000000u;
  }
  cairo_surface_destroy(s);
  return img;
}

// A 32-bit DIB entry: bottom-up, straight alpha, followed by the AND mask (used when every alpha
// byte is zero, as old icons have it).
win::Image DecodeDib(const std::string& bytes) {
  win::Image img;
  if (bytes.size() < 40 || Read16(bytes, 14) != 32) return img;
  const int width = static_cast<int>(Read32(bytes, 4));
  // The header counts the colour rows and the mask rows together: a 32-pixel icon says 64.
  const int height = static_cast<int>(Read32(bytes, 8)) / 2;
  const size_t xorBytes = static_cast<size_t>(width) * height * 4;
  // Mask rows hold one bit per pixel, padded to 4 bytes: 32 pixels take 4 bytes, 33 take 8.
  const size_t maskStride = static_cast<size_t>((width + 31) / 32) * 4;
  if (width <= 0 || height <= 0 || bytes.size() < 40 + xorBytes + maskStride * height) return img;
  img.width = width;
  img.height = height;
  img.pixels.resize(static_cast<size_t>(width) * height);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The first row of the image is the last one stored, hence height - 1 - y. The pixels are
      // kept unchanged in this pass, since whether the mask applies is known only after all of
      // them are seen.
      const uint32_t p = Read32(bytes, 40 + (static_cast<size_t>(height - 1 - y) * width + x) * 4);
      anyAlpha = anyAlpha || (p >> 24) != 0;
      img.pixels[static_cast<size_t>(y) * width + x] = p;
    }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t& p = img.pixels[static_cast<size_t>(y) * width + x];
      if (!anyAlpha) {
        // The leftmost pixel is the highest bit: x = 10 is bit 0x20 of the row's second byte. A
        // set bit makes the pixel transparent, a clear one opaque.
        const auto maskByte = static_cast<uint8_t>(bytes[40 + xorBytes + (height - 1 - y) * maskStride + x / 8]);
        p = (maskByte & (0x80 >> (x % 8))) ? 0 : (p | 0xFF000000u);
      }
      const uint32_t a = p >> 24;
      // Image holds colours multiplied by alpha, as Cairo does: a red of 200 at alpha 128 becomes
      // 100.
      const uint32_t r = ((p >> 16) & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, b = (p & 0xFF) * a / 255;
      p = (a << 24) | (r << 16) | (g << 8) | b;
    }
  return img;
}

// Takes the lock itself, and the mutex is not recursive, so a caller must not hold it. Both
// callers turn away empty pictures first.
HICON AddIcon(win::Image picture) {
  Icons& icons = TheIcons();
  std::lock_guard<std::mutex> hold(icons.lock);
  const uintptr_t h = icons.next += 4;
  icons.handles.emplace(h, std::make_shared<const win::Image>(std::move(picture)));
  return reinterpret_cast<HICON>(h);
}

}  // namespace

namespace win {

// Replaces an earlier picture of the same id. Icons already loaded from it keep theirs, as loading
// copies.
void SetIconResource(UINT id, const Image& picture) {
  Icons& icons = TheIcons();
  std::lock_guard<std::mutex> hold(icons.lock);
  icons.resources[id] = picture;
}

HICON CreateIconFromImage(const Image& picture) { return picture.Empty() ? nullptr : AddIcon(picture); }

// Returns a copy made under the lock, or an empty image for an unknown or destroyed handle.
Image GetIconImage(HICON icon) {
  Icons& icons = TheIcons();
  std::lock_guard<std::mutex> hold(icons.lock);
  auto it = icons.handles.find(reinterpret_cast<uintptr_t>(icon));
  return it == icons.handles.end() ? Image{} : *it->second;
}

Image ReadIcoFile(const std::wstring& path, int wantWidth, int wantHeight) {
  // A file that cannot be opened reads as no bytes and fails the size check below.
  std::ifstream in(WideToUtf8(path), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 6 || Read16(bytes, 0) != 0 || Read16(bytes, 2) != 1) return {};
  const size_t count = Read16(bytes, 4);
  if (bytes.size() < 6 + count * 16) return {};
  // The entry closest in width to the one asked for, else the largest.
  size_t best = count;
  int bestScore = 0;
  for (size_t i = 0; i < count; ++i) {
    // The width is a single byte, in which 0 stands for 256.
    const int w = static_cast<uint8_t>(bytes[6 + i * 16]) ? static_cast<uint8_t>(bytes[6 + i * 16]) : 256;
    // Higher is better. Asked for 32, entries of 16 and 48 both score -16 and the earlier one
    // stays; asked for 0, the widest wins.
    const int score = wantWidth > 0 ? -std::abs(w - wantWidth) : w;
    if (best == count || score > bestScore) best = i, bestScore = score;
  }
  if (best == count) return {};
  const size_t size = Read32(bytes, 6 + best * 16 + 8), offset = Read32(bytes, 6 + best * 16 + 12);
  // Offset and size come from the file, so they are checked before the entry is cut out.
  if (offset + size > bytes.size()) return {};
  const std::string entry = bytes.substr(offset, size);
  const bool png = entry.size() >= 8 && entry.compare(0, 4, "\x89PNG") == 0;
  return Scale(png ? DecodePng(entry) : DecodeDib(entry), wantWidth, wantHeight);
}

}  // namespace win

HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (type != IMAGE_ICON || !name) return nullptr;
  win::Image picture;
  if (flags & LR_LOADFROMFILE) {
    picture = win::ReadIcoFile(name, cx, cy);
  } else {
    const uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (id > 0xFFFF) return nullptr;  // icons are found by number only
    Icons& icons = TheIcons();
    // Held only to the end of this block, because AddIcon below locks the same mutex.
    std::lock_guard<std::mutex> hold(icons.lock);
    auto it = icons.resources.find(static_cast<UINT>(id));
    if (it == icons.resources.end()) return nullptr;
    picture = it->second;
  }
  if (picture.Empty()) return nullptr;
  return reinterpret_cast<HANDLE>(AddIcon(Scale(picture, cx, cy)));
}

// The zero sizes keep the resource at the size it was registered with.
HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  return reinterpret_cast<HICON>(LoadImageW(instance, name, IMAGE_ICON, 0, 0, LR_SHARED));
}

BOOL DestroyIcon(HICON icon) {
  Icons& icons = TheIcons();
  std::lock_guard<std::mutex> hold(icons.lock);
  return icons.handles.erase(reinterpret_cast<uintptr_t>(icon)) ? TRUE : FALSE;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT) {
  auto d = FindDc(dc);
  const win::Image own = win::GetIconImage(icon);
  if (!d || own.Empty()) return FALSE;
  auto target = DcTarget(*d);
  if (!target) return FALSE;
  // A size of 0 or less falls back to the icon's own.
  const win::Image picture = Scale(own, cx > 0 ? cx : own.width, cy > 0 ? cy : own.height);
  // Limits the loops to pixels that are both in the picture and drawable, so an icon partly
  // outside the area is cut, not shifted.
  const Region area = DcDrawableArea(*d).Intersect(Region(RECT{x, y, x + picture.width, y + picture.height}));
  for (const RECT& r : area.Rects())
    for (int row = r.top; row < r.bottom; ++row)
      for (int col = r.left; col < r.right; ++col) {
        const uint32_t s = picture.At(col - x, row - y);
        uint32_t& p = target->Row(row)[col];
        const uint32_t keep = 255 - (s >> 24);
        uint32_t out = 0;
        // Blends the four bytes alike, alpha included. The icon's colours are already multiplied,
        // so only the target is weighted: 100 at alpha 128 over 200 gives 100 + 200 * 127 / 255 =
        // 199.
        for (int shift = 0; shift < 32; shift += 8)
          out |= std::min<uint32_t>(255, ((s >> shift) & 0xFF) + ((p >> shift) & 0xFF) * keep / 255) << shift;
        p = out;
      }
  return TRUE;
}
