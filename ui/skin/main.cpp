// Draws every picture of the skin and packs them as "skin/<name>" into skin.zip.
// Usage: tolvane_skingen <skin.zip> [folder for loose copies of the pictures]
#include <cairo.h>
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue.h"

namespace {

// cairo hands over the PNG in pieces, so each call adds to the end of the vector behind the
// closure pointer. Any status but success would stop the writing.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::vector<unsigned char>*>(closure)->insert(static_cast<std::vector<unsigned char>*>(closure)->end(),
                                                            data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

std::vector<unsigned char> Render(const skin::Picture& picture) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
  cairo_t* cr = cairo_create(surface);
  picture.draw(cr, picture.width, picture.height);
  // Only the context ends here; the surface keeps the pixels until the PNG has been written from
  // it.
  cairo_destroy(cr);
  std::vector<unsigned char> png;
  cairo_surface_write_to_png_stream(surface, Append, &png);
  cairo_surface_destroy(surface);
  return png;
}

// One PNG entry in an icon file: the 6-byte header, the 16-byte entry, the PNG.
bool WriteIco(const std::filesystem::path& path, const std::vector<unsigned char>& png, int width, int height) {
  // Three little-endian 16-bit values: reserved 0, type 1 for an icon, and a count of one image.
  std::vector<unsigned char> ico = {0, 0, 1, 0, 1, 0};
  const auto le = [&ico](std::uint32_t value, int bytes) {
    // Lowest byte first, whatever the machine's own order: le(22, 4) appends 22, 0, 0, 0.
    for (int i = 0; i < bytes; ++i) ico.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  // The format has one byte per side and reads 0 as 256, hence the remainder: 32 stays 32 and 256
  // becomes 0.
  ico.push_back(static_cast<unsigned char>(width % 256));
  ico.push_back(static_cast<unsigned char>(height % 256));
  le(0, 2);   // no palette, reserved
  le(1, 2);   // planes
  le(32, 2);  // bits per pixel
  le(static_cast<std::uint32_t>(png.size()), 4);
  le(22, 4);  // the PNG follows the entry
  ico.insert(ico.end(), png.begin(), png.end());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(ico.data(), 1, ico.size(), f) == ico.size();
  // fclose comes first so that the file is closed even after a short write, and its result counts
  // because buffered bytes may fail only then.
  return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <skin.zip> [loose-folder]\n", argv[0]);
    return 2;
  }
  int error = 0;
  // Truncating drops the entries of an earlier archive. The new file is written by zip_close, not
  // while entries are added.
  zip_t* zip = zip_open(argv[1], ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) {
    std::fprintf(stderr, "cannot create %s (libzip error %d)\n", argv[1], error);
    return 1;
  }
  std::vector<std::vector<unsigned char>> pngs;  // libzip reads the buffers when the archive closes
  const auto pictures = skin::Catalogue();
  pngs.reserve(pictures.size());
  for (const skin::Picture& picture : pictures) {
    pngs.push_back(Render(picture));
    const auto& png = pngs.back();
    if (picture.name.ends_with(".ico")) {  // icon files stand loose in the skin folder
      // The icon goes beside the archive, not into it; for a bare "skin.zip" the parent path is
      // empty and the icon lands in the working directory.
      if (!WriteIco(std::filesystem::path(argv[1]).parent_path() / picture.name, png, picture.width, picture.height))
        std::fprintf(stderr, "cannot write %s\n", picture.name.c_str());
      continue;
    }
    // The final 0 leaves the buffer's ownership with pngs, so libzip won't free it.
    zip_source_t* source = zip_source_buffer(zip, png.data(), png.size(), 0);
    if (!source ||
        zip_file_add(zip, ("skin/" + picture.name).c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
      std::fprintf(stderr, "cannot add %s: %s\n", picture.name.c_str(), zip_strerror(zip));
      // The archive takes over a source only when adding succeeds, so here it is still ours to
      // free.
      zip_source_free(source);
      zip_discard(zip);
      return 1;
    }
    if (argc > 2) {
      // Loose copies go without the "skin/" prefix. Names may hold folders, such as
      // "topbar/mark.png", so the parent is created for each picture.
      std::filesystem::path loose = std::filesystem::path(argv[2]) / picture.name;
      std::filesystem::create_directories(loose.parent_path());
      if (FILE* f = std::fopen(loose.c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), f);
        std::fclose(f);
      }
    }
  }
  if (zip_close(zip) != 0) {
    std::fprintf(stderr, "cannot write %s: %s\n", argv[1], zip_strerror(zip));
    // A failed zip_close leaves the archive open, so it still has to be discarded, after its error
    // text has been read.
    zip_discard(zip);
    return 1;
  }
  return 0;
}
