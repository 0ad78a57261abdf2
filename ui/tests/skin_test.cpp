/*
 * Writes small one-coloured pictures into a temporary home folder, loose or in a zip package, and
 * checks which of them the skin loaders return and how they join several into a strip. Size and
 * colour tell the pictures apart. The skin archive is reached through one shared accessor, so it
 * is closed after each test. Loaded pictures belong to the caller, hence the unique_ptrs.
 */
#include <gtest/gtest.h>

#include <gdiplus/graphics.h>
#include <merix/testing/temp_home.h>
#include <zip.h>

#include <filesystem>
#include <memory>
#include <vector>

#include <ui/skin.h>

namespace {

// Gets the encoded bytes by saving to the scratch file and reading it back whole. The caller picks
// a scratch path outside the skin folder, where it cannot be taken for a loose picture.
std::vector<unsigned char> PngOf(int w, int h, Gdiplus::ARGB color, const std::filesystem::path& scratch) {
  Gdiplus::Bitmap b(w, h);
  Gdiplus::Graphics(&b).Clear(Gdiplus::Color(color));
  b.SavePng(scratch.string());
  std::vector<unsigned char> bytes(std::filesystem::file_size(scratch));
  FILE* f = std::fopen(scratch.c_str(), "rb");
  std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return bytes;
}

class Skin : public ::testing::Test {
 protected:
  // Runs before m_home is destroyed, so the package is closed while its folder still exists, and
  // no later test sees the pictures of this one.
  void TearDown() override { GetSkinArchive().Close(); }

  // A loose picture under skin/skin/ in the program folder.
  void Loose(const std::string& name, int w, int h, Gdiplus::ARGB color) {
    auto path = m_home / ("skin/skin/" + name);
    // A name may hold a folder of its own, as in "topbar/mark.png", so the parent of the full path
    // is created.
    std::filesystem::create_directories(path.parent_path());
    Gdiplus::Bitmap b(w, h);
    Gdiplus::Graphics(&b).Clear(Gdiplus::Color(color));
    b.SavePng(path.string());
  }

  void Package(const std::vector<std::pair<std::string, std::vector<unsigned char>>>& items) {
    std::filesystem::create_directories(m_home / "skin");
    int error = 0;
    zip_t* zip = zip_open((m_home / "skin/skin.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, bytes] : items)
      zip_file_add(zip, name.c_str(), zip_source_buffer(zip, bytes.data(), bytes.size(), 0), 0);
    // The entries are written only here. The sources use the callers' bytes without taking
    // ownership (the last argument 0), so items must stay alive until this call returns.
    zip_close(zip);
  }

  merix_testing::TempHome m_home;
};

Gdiplus::ARGB PixelOf(Gdiplus::Image* image, int x, int y) {
  Gdiplus::Color c;
  image->GetPixel(x, y, &c);
  return c.GetValue();
}

}  // namespace

TEST_F(Skin, ThePackageComesBeforeTheFolder) {
  Loose("shadow.png", 2, 2, 0xffff0000);
  Package({{"skin/shadow.png", PngOf(3, 3, 0xff00ff00, m_home / "scratch.png")}});
  // The package is consulted only once it is loaded. The green 3 x 3 picture then hides the red 2
  // x 2 one of the same name in the folder.
  ASSERT_TRUE(GetSkinArchive().Load());
  std::unique_ptr<Gdiplus::Image> image(LoadSkinImage(L"shadow.png"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 3u);
  EXPECT_EQ(PixelOf(image.get(), 0, 0), 0xff00ff00u);
}

TEST_F(Skin, WithoutAPackageImagesComeFromTheSkinFolder) {
  EXPECT_FALSE(GetSkinArchive().Load());
  Loose("topbar/mark.png", 8, 8, 0xffff0000);
  std::unique_ptr<Gdiplus::Image> image(LoadSkinImage(L"topbar/mark.png"));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetWidth(), 8u);
  EXPECT_EQ(LoadSkinImage(L""), nullptr);
  EXPECT_EQ(LoadSkinImage(nullptr), nullptr);
  EXPECT_EQ(LoadSkinImage(L"missing.png"), nullptr);
}

TEST_F(Skin, StateImagesJoinIntoOneStripOnlyWhenSizesAgree) {
  for (const char* name : {"a-n.png", "a-m.png", "a-p.png", "a-d.png"}) Loose(name, 20, 20, 0xff336699);
  Loose("wide.png", 21, 20, 0xff336699);
  std::unique_ptr<Gdiplus::Image> four(LoadSkinImageStates(L"a-n.png", L"a-m.png", L"a-p.png", L"a-d.png"));
  ASSERT_TRUE(four);
  EXPECT_EQ(four->GetWidth(), 80u);
  EXPECT_EQ(four->GetHeight(), 20u);
  std::unique_ptr<Gdiplus::Image> three(LoadSkinImageStates(L"a-n.png", L"a-m.png", L"a-p.png", nullptr));
  EXPECT_EQ(three->GetWidth(), 60u);
  // A cell 21 wide next to one 20 wide gives no strip at all.
  EXPECT_EQ(LoadSkinImageStates(L"a-n.png", L"wide.png", nullptr, nullptr), nullptr);
  // States may be left out only from the end; a gap before a later state gives null.
  EXPECT_EQ(LoadSkinImageStates(L"a-n.png", nullptr, L"a-p.png", nullptr), nullptr);
  std::unique_ptr<Gdiplus::Image> single(LoadSkinImageStates(L"a-n.png", nullptr, nullptr, nullptr));
  EXPECT_EQ(single->GetWidth(), 20u);
}

TEST_F(Skin, StripScalesEveryCell) {
  Loose("btn.png", 100, 30, 0xff336699);
  Loose("other.png", 175, 55, 0xff993366);
  std::unique_ptr<Gdiplus::Image> one(LoadSkinImageStrip(175, 55, {L"btn.png"}));
  ASSERT_TRUE(one);
  EXPECT_EQ(one->GetWidth(), 175u);
  EXPECT_EQ(one->GetHeight(), 55u);
  // The source is 100 x 30, so this point is covered only if the picture was stretched to the
  // whole 175 x 55 cell.
  EXPECT_EQ(PixelOf(one.get(), 170, 50), 0xff336699u);
  std::unique_ptr<Gdiplus::Image> two(LoadSkinImageStrip(175, 55, {L"btn.png", L"other.png"}));
  EXPECT_EQ(two->GetWidth(), 350u);
  // The second cell starts at x = 175, so 200 lies inside it.
  EXPECT_EQ(PixelOf(two.get(), 200, 10), 0xff993366u);
  // One missing picture fails the whole strip instead of leaving a blank cell.
  EXPECT_EQ(LoadSkinImageStrip(175, 55, {L"btn.png", L"missing.png"}), nullptr);
}
