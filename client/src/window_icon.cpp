/*
 * Turns two skin pictures into icon resources and puts them on windows by their ids.
 * RegisterSeatIcons must run before the icons are loaded, since the loaders look up only the id.
 */
#include "window_icon.h"

#include <memory>

#include <gdiplus/image.h>
#include <ui/skin.h>
#include <win/icon.h>
#include <win/user.h>

#include "client_messages.h"

namespace {

bool RegisterFromSkin(UINT id, const wchar_t* name) {
  const std::unique_ptr<Gdiplus::Image> picture(LoadSkinImage(name));
  if (!picture) return false;
  win::Image image;
  image.width = static_cast<int>(picture->GetWidth());
  image.height = static_cast<int>(picture->GetHeight());
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      Gdiplus::Color c;
      picture->GetPixel(x, y, &c);
      // Unsigned, so that shifting an alpha of 128 or more into the top byte does not overflow. A
      // pixel with alpha 128 and colour 255, 100, 0 is stored with 128, 50, 0, since 100 * 128 /
      // 255 rounds down to 50.
      const unsigned a = c.GetA();
      // win::Image holds pre-multiplied colour.
      image.pixels[static_cast<size_t>(y) * image.width + x] =
          (a << 24) | ((c.GetR() * a / 255) << 16) | ((c.GetG() * a / 255) << 8) | (c.GetB() * a / 255);
    }
  win::SetIconResource(id, image);
  return true;
}

}  // namespace

bool RegisterSeatIcons() {
  // Both results are taken before they are combined, so a missing first picture does not keep the
  // second from being registered.
  const bool connected = RegisterFromSkin(kConnectedIcon, L"callclient/icon-connected.png");
  const bool disconnected = RegisterFromSkin(kDisconnectedIcon, L"callclient/icon-disconnected.png");
  return connected && disconnected;
}

HICON LoadSeatIcon(UINT id, int size) {
  return static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

void SetLargeIcon(HWND hwnd, bool connected) {
  if (!hwnd) return;
  ::SendMessageW(
      hwnd, WM_SETICON, ICON_BIG,
      reinterpret_cast<LPARAM>(LoadIconW(nullptr, MAKEINTRESOURCEW(connected ? kConnectedIcon : kDisconnectedIcon))));
}
