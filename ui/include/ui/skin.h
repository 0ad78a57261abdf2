#pragma once
// The skin: "skin\skin.zip" read whole at start and kept open in memory, with loose files in
// the program's skin folder as the fallback. Every image is new; the caller deletes it.
#include <string>
#include <vector>

#include <merix/archive.h>

namespace Gdiplus {
class Image;
}

class SkinArchive {
 public:
  bool Load();
  bool Open(const wchar_t* relativeName);
  void Close();
  HARCHIVE Handle() const { return m_handle; }

 private:
  HARCHIVE m_handle = nullptr;
  std::vector<char> m_bytes;
};

SkinArchive& GetSkinArchive();

Gdiplus::Image* LoadSkinImage(const wchar_t* name);
// Deletes a loaded image (null is fine) and clears the pointer.
void DeleteImage(Gdiplus::Image*& image);
Gdiplus::Image* LoadImageFromSkinArchive(const wchar_t* itemName, SkinArchive& archive);
Gdiplus::Image* LoadImageFromSkinFolder(const wchar_t* name);
// Any name after the first may be null.
Gdiplus::Image* LoadSkinImageStates(const wchar_t* normal, const wchar_t* hover, const wchar_t* pressed,
                                    const wchar_t* fourth);
// Takes no ownership of the images.
Gdiplus::Image* JoinStateImages(Gdiplus::Image* first, Gdiplus::Image* second, Gdiplus::Image* third,
                                Gdiplus::Image* fourth);
// The named images side by side, each scaled to a cell of the given size; null when one is missing.
Gdiplus::Image* LoadSkinImageStrip(int cellWidth, int cellHeight, const std::vector<const wchar_t*>& names);
