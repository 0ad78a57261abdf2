/*
 * Holds the flags, alignments and trimming that text drawing and measuring receive with a string.
 * The setters just store their value and answer Ok, without checking it.
 */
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
  explicit StringFormat(int flags = 0) : m_flags(flags) {}
  // Copies through the pointer, which must not be null; this gives a changeable copy of the shared
  // GenericTypographic format.
  explicit StringFormat(const StringFormat* other) : StringFormat(*other) {}
  StringFormat(const StringFormat&) = default;

  // Flags NoFitBlackBox | LineLimit | NoClip, no trimming, near alignment.
  static const StringFormat* GenericTypographic();

  // Replaces the whole set. To add a flag, combine it with the present ones: 0x6004, the
  // typographic flags, with NoWrap (0x1000) gives 0x7004.
  Status SetFormatFlags(int flags) {
    m_flags = flags;
    return Ok;
  }
  int GetFormatFlags() const { return m_flags; }
  Status SetAlignment(StringAlignment a) {
    m_align = a;
    return Ok;
  }
  StringAlignment GetAlignment() const { return m_align; }
  Status SetLineAlignment(StringAlignment a) {
    m_lineAlign = a;
    return Ok;
  }
  StringAlignment GetLineAlignment() const { return m_lineAlign; }
  Status SetTrimming(StringTrimming t) {
    m_trimming = t;
    return Ok;
  }
  StringTrimming GetTrimming() const { return m_trimming; }

 private:
  int m_flags = 0;
  StringAlignment m_align = StringAlignmentNear;
  StringAlignment m_lineAlign = StringAlignmentNear;
  // A new format trims by character, unlike GenericTypographic, which does not trim.
  StringTrimming m_trimming = StringTrimmingCharacter;
};

}  // namespace Gdiplus
