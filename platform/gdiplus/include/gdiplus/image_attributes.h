#pragma once
// How an image is sampled and recoloured while drawn.
#include <gdiplus/base.h>

namespace Gdiplus {

struct ColorMatrix {
  REAL m[5][5];
};

enum ColorMatrixFlags { ColorMatrixFlagsDefault = 0 };
enum ColorAdjustType { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };

class ImageAttributes : public GdiplusBase {
 public:
  Status SetWrapMode(WrapMode mode, const Color& border = Color(), bool clamp = false);
  // Only the alpha scale (m[3][3]) of the matrix is honoured: the toolkit fades images, nothing more.
  Status SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags flags = ColorMatrixFlagsDefault,
                        ColorAdjustType type = ColorAdjustTypeDefault);
  WrapMode GetWrapMode() const { return m_wrap; }
  REAL GetAlphaScale() const { return m_alpha; }

 private:
  WrapMode m_wrap = WrapModeClamp;
  REAL m_alpha = 1.0f;
};

}  // namespace Gdiplus
