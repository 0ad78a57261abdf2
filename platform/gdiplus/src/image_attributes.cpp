/*
 * Stores the drawing options for an image: the wrap mode, and from a colour matrix just the alpha
 * scale.
 */
#include <gdiplus/image_attributes.h>

namespace Gdiplus {

Status ImageAttributes::SetWrapMode(WrapMode mode, const Color&, bool) {
  m_wrap = mode;
  return Ok;
}

Status ImageAttributes::SetColorMatrix(const ColorMatrix* matrix, ColorMatrixFlags, ColorAdjustType) {
  if (!matrix) return InvalidParameter;
  m_alpha = matrix->m[3][3];
  return Ok;
}

}  // namespace Gdiplus
