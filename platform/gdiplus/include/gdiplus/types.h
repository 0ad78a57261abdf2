/*
 * Defines the plain values that the drawing classes exchange: status codes, mode enumerations,
 * colours, points, sizes and rectangles. They own nothing and can be copied freely. Colours are
 * packed into one 32-bit number with straight alpha, and rectangles store a corner and a size,
 * from which the right and bottom edges are computed.
 */
#pragma once
// Value types of the drawing layer, under the names the toolkit uses.
#include <cstdint>

namespace Gdiplus {

using ARGB = std::uint32_t;
using REAL = float;
using INT = int;
using GraphicsState = unsigned int;

// Success is 0, so a status used as a condition is true on failure. The values are not
// consecutive.
enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  NotImplemented = 6,
  WrongState = 8,
  FileNotFound = 10,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3 };

enum SmoothingMode {
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
};

enum InterpolationMode {
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};

enum TextRenderingHint {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5,
};

enum CombineMode { CombineModeReplace = 0, CombineModeIntersect = 1 };

enum WrapMode {
  WrapModeTile = 0,
  WrapModeTileFlipX = 1,
  WrapModeTileFlipY = 2,
  WrapModeTileFlipXY = 3,
  WrapModeClamp = 4
};

enum LinearGradientMode { LinearGradientModeHorizontal = 0, LinearGradientModeVertical = 1 };

enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };

// Bits, not a plain list: BoldItalic is Bold | Italic (1 | 2 = 3). Test a style with &, since
// comparing 3 with FontStyleBold fails although the text is bold.
enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4
};

enum PixelFormat : int { PixelFormat32bppARGB = 0x26200A, PixelFormat32bppPARGB = 0xE200B };

struct Color {
  ARGB argb = 0xff000000;
  Color() = default;
  // The top byte is alpha, so a bare 0x00FF0000 is fully transparent red; opaque red is
  // 0xFFFF0000.
  Color(ARGB value) : argb(value) {}  // NOLINT: an ARGB value is a colour
  // Each byte is widened before its shift, as 255 << 24 does not fit a signed int. Color(0x80,
  // 255, 0, 0) gives 0x80FF0000.
  Color(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
      : argb((ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | b) {}
  Color(std::uint8_t r, std::uint8_t g, std::uint8_t b) : Color(255, r, g, b) {}
  std::uint8_t GetA() const { return argb >> 24; }
  std::uint8_t GetR() const { return (argb >> 16) & 0xff; }
  std::uint8_t GetG() const { return (argb >> 8) & 0xff; }
  std::uint8_t GetB() const { return argb & 0xff; }
  ARGB GetValue() const { return argb; }
  void SetValue(ARGB value) { argb = value; }
  // Compares all four channels, so two fully transparent colours with different red are unequal.
  bool operator==(const Color&) const = default;
};

struct Point {
  INT X = 0, Y = 0;
  Point() = default;
  Point(INT x, INT y) : X(x), Y(y) {}
};

struct PointF {
  REAL X = 0, Y = 0;
  PointF() = default;
  PointF(REAL x, REAL y) : X(x), Y(y) {}
};

struct SizeF {
  REAL Width = 0, Height = 0;
  SizeF() = default;
  SizeF(REAL w, REAL h) : Width(w), Height(h) {}
};

struct Rect {
  INT X = 0, Y = 0, Width = 0, Height = 0;
  Rect() = default;
  Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
  INT GetLeft() const { return X; }
  INT GetTop() const { return Y; }
  // The edge lies just past the area: X 10 and Width 5 give 15, while the last column is 14.
  INT GetRight() const { return X + Width; }
  INT GetBottom() const { return Y + Height; }
  // Negative sizes count as empty too.
  bool IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  bool operator==(const Rect&) const = default;
};

struct RectF {
  REAL X = 0, Y = 0, Width = 0, Height = 0;
  RectF() = default;
  RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
  REAL GetLeft() const { return X; }
  REAL GetTop() const { return Y; }
  REAL GetRight() const { return X + Width; }
  REAL GetBottom() const { return Y + Height; }
  bool IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  // Exact float comparison with no tolerance, so rectangles computed in different ways may differ.
  bool operator==(const RectF&) const = default;
};

}  // namespace Gdiplus
