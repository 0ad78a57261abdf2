/*
 * Builds one shared typographic format on the first call and returns its address, which callers
 * must not delete.
 */
#include <gdiplus/string_format.h>

namespace Gdiplus {

const StringFormat* StringFormat::GenericTypographic() {
  static const StringFormat typographic = [] {
    StringFormat f(StringFormatFlagsNoFitBlackBox | StringFormatFlagsLineLimit | StringFormatFlagsNoClip);
    f.SetTrimming(StringTrimmingNone);
    return f;
  }();
  return &typographic;
}

}  // namespace Gdiplus
