#pragma once
// The skin's colours: a dark slate title bar, a calm blue accent, light grey-blue surfaces.
#include <cstdint>

namespace skin {

struct Rgba {
  double r, g, b, a;
};

constexpr Rgba Hex(std::uint32_t rgb, double a = 1.0) {
  return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, a};
}

inline constexpr Rgba kTitle = Hex(0x353840);
inline constexpr Rgba kTitleGlyph = Hex(0xc9ced8);
inline constexpr Rgba kAccent = Hex(0x2f8fdd);
inline constexpr Rgba kAccentLight = Hex(0x5aa9ea);
inline constexpr Rgba kAccentDark = Hex(0x1f6fb2);
inline constexpr Rgba kDanger = Hex(0xd9534f);
inline constexpr Rgba kSuccess = Hex(0x00b748);
inline constexpr Rgba kSurface = Hex(0xebf2f9);
inline constexpr Rgba kWhite = Hex(0xffffff);
inline constexpr Rgba kBorder = Hex(0xb9c6d4);
inline constexpr Rgba kMuted = Hex(0x858585);
inline constexpr Rgba kInk = Hex(0x3d3d3d);

// The three looks of a state image: normal, mouse over, pressed.
enum class State { Normal, Hover, Pressed, Disabled };

}  // namespace skin
