#pragma once
// How a string is placed in its layout rectangle.
#include <gdiplus/base.h>

namespace Gdiplus {

enum StringFormatFlags {
  StringFormatFlagsNoFitBlackBox = 0x0004,
  StringFormatFlagsMeasureTrailingSpaces = 0x0800,
  StringFormatFlagsNoWrap = 0x1000,
  StringFormatFlagsLineLimit = 0x2000,
  StringFormatFlagsNoClip = 0x4000,
};

enum StringAlignment { StringAlignmentNear = 0, StringAlignmentCenter = 1, StringAlignmentFar = 2 };

enum StringTrimming {
  StringTrimmingNone = 0,
  StringTrimmingCharacter = 1,
  StringTrimmingWord = 2,
  StringTrimmingEllipsisCharacter = 3,
  StringTrimmingEllipsisWord = 4,
};

class StringFormat : public GdiplusBase {
 public:
  explicit StringFormat(int flags = 0) : flags_(flags) {}
  explicit StringFormat(const StringFormat* other) : StringFormat(*other) {}
  StringFormat(const StringFormat&) = default;

  // Flags NoFitBlackBox | LineLimit | NoClip, no trimming, near alignment.
  static const StringFormat* GenericTypographic();

  Status SetFormatFlags(int flags) {
    flags_ = flags;
    return Ok;
  }
  int GetFormatFlags() const { return flags_; }
  Status SetAlignment(StringAlignment a) {
    align_ = a;
    return Ok;
  }
  StringAlignment GetAlignment() const { return align_; }
  Status SetLineAlignment(StringAlignment a) {
    lineAlign_ = a;
    return Ok;
  }
  StringAlignment GetLineAlignment() const { return lineAlign_; }
  Status SetTrimming(StringTrimming t) {
    trimming_ = t;
    return Ok;
  }
  StringTrimming GetTrimming() const { return trimming_; }

 private:
  int flags_ = 0;
  StringAlignment align_ = StringAlignmentNear;
  StringAlignment lineAlign_ = StringAlignmentNear;
  StringTrimming trimming_ = StringTrimmingCharacter;
};

}  // namespace Gdiplus
