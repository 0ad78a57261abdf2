/*
 * Loads skin pictures and joins them into horizontal strips that controls cut into cells.
 * LoadSkinImage tries the shared archive first and the skin folder second, so pictures can still
 * load when no archive is open. The state and strip loaders build on it and free their source
 * pictures themselves. Callers own the images they receive, and null reports failure.
 */
#include <ui/skin.h>

#include <gdiplus/graphics.h>
#include <merix/paths.h>

#include <memory>

#include <ui/lang_table.h>

using Gdiplus::Image;

SkinArchive& GetSkinArchive() {
  static SkinArchive archive;
  // Function statics are destroyed in reverse order of construction, so the closer runs while the
  // archive still exists.
  static const struct Closer {
    ~Closer() { archive.Close(); }
  } closer;
  return archive;
}

bool SkinArchive::Load() { return Open(L"skin\\skin.zip"); }

bool SkinArchive::Open(const wchar_t* relativeName) {
  // Closing first releases the previous archive, and it also means a failed open leaves none open.
  Close();
  wchar_t path[260];
  std::vector<char> bytes = ReadWholeFile(AfxGetModulePath(path, 260, relativeName));
  if (bytes.empty()) return false;
  m_bytes = std::move(bytes);
  // The archive is opened over this buffer, so m_bytes has to stay unchanged until the handle is
  // closed.
  m_handle = AfxArchiveOpen(m_bytes.data(), m_bytes.size() - 1, AFX_ARCHIVE_MEMORY);
  if (!m_handle) m_bytes.clear();
  return m_handle != nullptr;
}

void SkinArchive::Close() {
  // The handle goes before the buffer it was opened on.
  if (m_handle) AfxArchiveClose(m_handle);
  m_handle = nullptr;
  m_bytes.clear();
}

Image* LoadSkinImage(const wchar_t* name) {
  // An absent name yields null, which lets LoadSkinImageStates treat its states as optional.
  if (!name || !*name) return nullptr;
  const std::wstring item = std::wstring(L"skin/") + name;
  if (Image* image = LoadImageFromSkinArchive(item.c_str(), GetSkinArchive())) return image;
  return LoadImageFromSkinFolder(item.c_str());
}

void DeleteImage(Image*& image) {
  delete image;
  // Clearing the caller's pointer makes a second call harmless, since deleting null does nothing.
  image = nullptr;
}

Image* LoadImageFromSkinArchive(const wchar_t* itemName, SkinArchive& archive) {
  if (!itemName || !archive.Handle()) return nullptr;
  AfxArchiveEntry entry{};
  int index = 0;
  // The lookup respects case, so names must match the archive's spelling exactly.
  if (AfxArchiveFind(archive.Handle(), itemName, AFX_ARCHIVE_CASE_SENSITIVE, &index, &entry) != 0) return nullptr;
  std::vector<unsigned char> bytes(entry.size);
  if (AfxArchiveExtract(archive.Handle(), static_cast<int>(entry.index), bytes.data(), bytes.size(),
                        AFX_ARCHIVE_MEMORY) != 0)
    return nullptr;
  return Image::FromMemory(bytes.data(), bytes.size());
}

Image* LoadImageFromSkinFolder(const wchar_t* name) {
  if (!name) return nullptr;
  const std::wstring path = AfxGetModulePath((std::wstring(L"skin\\") + name).c_str());
  return Image::FromFile(path.c_str());
}

// Copies two to four equally sized pictures side by side and leaves the sources with the caller.
// Four of 30 by 20 become a strip of 120 by 20, with cell i starting at 30 * i. Any size mismatch
// gives null.
Image* JoinStateImages(Image* first, Image* second, Image* third, Image* fourth) {
  if (!first || !second) return nullptr;
  const unsigned w = first->GetWidth(), h = first->GetHeight();
  auto sameSize = [w, h](Image* i) { return !i || (i->GetWidth() == w && i->GetHeight() == h); };
  if (!sameSize(second) || !sameSize(third) || !sameSize(fourth)) return nullptr;
  std::vector<Image*> parts{first, second};
  // A gap ends the strip: a fourth picture without a third is not added, so cell numbers stay
  // contiguous.
  if (third) {
    parts.push_back(third);
    if (fourth) parts.push_back(fourth);
  }
  auto* strip = new Gdiplus::Bitmap(static_cast<int>(w * parts.size()), static_cast<int>(h));
  Gdiplus::Graphics g(strip);
  g.Clear(Gdiplus::Color(0));
  for (std::size_t i = 0; i < parts.size(); ++i) g.DrawImage(parts[i], static_cast<int>(i * w), 0);
  return strip;
}

Image* LoadSkinImageStates(const wchar_t* normal, const wchar_t* hover, const wchar_t* pressed, const wchar_t* fourth) {
  std::unique_ptr<Image> a(LoadSkinImage(normal)), b(LoadSkinImage(hover)), c(LoadSkinImage(pressed)),
      d(LoadSkinImage(fourth));
  // A lone normal picture is returned unjoined. Otherwise normal and hover are both required, so
  // normal with pressed but no hover gives null.
  if (a && !b && !c && !d) return a.release();
  return JoinStateImages(a.get(), b.get(), c.get(), d.get());
}

Image* LoadSkinImageStrip(int cellWidth, int cellHeight, const std::vector<const wchar_t*>& names) {
  std::vector<std::unique_ptr<Image>> cells;
  for (const wchar_t* name : names) {
    std::unique_ptr<Image> image(LoadSkinImage(name));
    // One missing picture fails the whole strip, because skipping it would shift the later cells.
    // Those already loaded are freed with the vector.
    if (!image) return nullptr;
    // A picture of another size is scaled to the cell, unlike in JoinStateImages, which rejects
    // it.
    if (static_cast<int>(image->GetWidth()) != cellWidth || static_cast<int>(image->GetHeight()) != cellHeight) {
      auto scaled = std::make_unique<Gdiplus::Bitmap>(cellWidth, cellHeight);
      Gdiplus::Graphics g(scaled.get());
      g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
      g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
      g.DrawImage(image.get(), Gdiplus::Rect(0, 0, cellWidth, cellHeight), 0, 0, static_cast<int>(image->GetWidth()),
                  static_cast<int>(image->GetHeight()), Gdiplus::UnitPixel);
      image = std::move(scaled);
    }
    cells.push_back(std::move(image));
  }
  auto* strip = new Gdiplus::Bitmap(cellWidth * static_cast<int>(cells.size()), cellHeight);
  Gdiplus::Graphics g(strip);
  g.Clear(Gdiplus::Color(0));
  for (std::size_t i = 0; i < cells.size(); ++i) g.DrawImage(cells[i].get(), static_cast<int>(i) * cellWidth, 0);
  return strip;
}
