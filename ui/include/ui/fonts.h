#pragma once
// The toolkit's two font factories; the face follows the configured language.
#include <gdiplus/font.h>
#include <win/gdi.h>

// A new GDI font of the height (GDI's sign convention), normal weight; the caller deletes it.
HFONT CreateUIGdiFont(int height);
// A new GDI+ font of the pixel size; the caller deletes it. Null when allocation fails.
Gdiplus::Font* CreateUIFont(float pixelSize, bool bold);
// Forgets the language the factories read (tests change the configuration between cases).
void ResetUIFontLanguage();
