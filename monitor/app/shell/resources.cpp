/*
 * Serves the program's resources by number: the layout from an array linked into the program, the
 * pictures from skin images. ToImage is the step the icons and the alert's bitmap share; it turns
 * a decoded picture into 32-bit pixels, top row first, with the colours multiplied by alpha.
 */
#include "shell/resources.h"

#include <ui/skin.h>
#include <win/icon.h>

#include <gdiplus/image.h>

#include <cstring>
#include <memory>

extern "C" const unsigned char kNavibarXml[];

namespace {

win::Image ToImage(const Gdiplus::Image& bitmap) {
  win::Image picture;
  picture.width = static_cast<int>(bitmap.GetWidth());
  picture.height = static_cast<int>(bitmap.GetHeight());
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      Gdiplus::Color color;
      bitmap.GetPixel(x, y, &color);
      const uint32_t a = color.GetA();
      // At alpha 128 a red of 200 is stored as 200 * 128 / 255 = 100.
      picture.pixels[static_cast<size_t>(y) * picture.width + x] =
          (a << 24) | ((color.GetR() * a / 255) << 16) | ((color.GetG() * a / 255) << 8) | (color.GetB() * a / 255);
    }
  return picture;
}

}  // namespace

std::string FindFileResource(int id) {
  if (id != IDR_NAVIBAR) return {};
  // Read as a C string, so the array must end with a zero byte.
  return reinterpret_cast<const char*>(kNavibarXml);
}

bool LoadProgramIcons() {
  bool all = true;
  for (int id : {IDI_MAIN, IDI_SMALL, IDI_LINK_UP, IDI_LINK_DOWN}) {
    const std::wstring name = L"res/icon-" + std::to_wstring(id) + L".png";
    std::unique_ptr<Gdiplus::Image> bitmap(LoadSkinImage(name.c_str()));
    if (!bitmap) {
      all = false;
      // The remaining icons are still registered.
      continue;
    }
    win::SetIconResource(id, ToImage(*bitmap));
  }
  return all;
}

// The caller owns the bitmap returned.
HBITMAP LoadBitmapResource(int id) {
  if (id != IDB_ALERT_SKIN) return nullptr;
  std::unique_ptr<Gdiplus::Image> bitmap(LoadSkinImage(L"res/bitmap-137.png"));
  if (!bitmap) return nullptr;
  const win::Image picture = ToImage(*bitmap);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = picture.width;
  // A negative height puts the top row first, as in the picture, and 32-bit rows have no padding,
  // so one copy fills the bitmap.
  info.bmiHeader.biHeight = -picture.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP result = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (result) std::memcpy(bits, picture.pixels.data(), picture.pixels.size() * 4);
  return result;
}
