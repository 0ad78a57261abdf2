/*
 * Checks the byte layout of a package and the limits its readers and writers enforce. A package
 * works on a buffer owned by the caller: Init starts an outgoing one with a 40-byte header, writes
 * append to it and move the length along, and a second package built over the same buffer and
 * length reads the fields back in the order written. Strings carry a count of 16-bit units and a
 * terminator. A field that does not fit, in either direction, raises std::out_of_range.
 */
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <net/package.h>

namespace {

using Bytes = std::vector<BYTE>;

// The bytes behind the header. The length must be at least the header size, or the range would run
// backwards.
Bytes Body(const package& p) { return Bytes(p.Data() + PACKAGE_HEADER_SIZE, p.Data() + p.Length()); }

class PackageTest : public testing::Test {
 protected:
  BYTE buffer[PACKAGE_BUFFER_SIZE];
  package pkg;
  // The package writes straight into the fixture's buffer, so tests can compare the raw bytes
  // there.
  void SetUp() override { pkg.Init(buffer, 0xA00D, 77); }
};

TEST_F(PackageTest, FreshPackageIsTheFortyByteHeader) {
  // Numbers are little-endian: command 0xA00D is stored as 0D A0. The entries not listed are zero,
  // and since the buffer starts uninitialized, Init has to clear those header bytes itself.
  const BYTE expected[40] = {0x67, 0x6B, 0x70, 0x2E, 40, 0, 0, 0, 0x0D, 0xA0, 0, 0, 77, 0, 0, 0, 0, 1, 0, 0};
  EXPECT_EQ(pkg.Length(), 40u);
  EXPECT_EQ(pkg.Position(), 40u);
  EXPECT_EQ(pkg.Capacity(), 65536u);
  EXPECT_EQ(0, std::memcmp(buffer, expected, 40));
  EXPECT_TRUE(pkg.IsStatusOk());
}

// A string is a four-byte unit count, the units, and a terminator that the count leaves out. "呼a"
// gives count 2, then 7C 54, 61 00 and 00 00, ten bytes in total. A null wide string is written
// like an empty one, and a character beyond 16 bits counts as two units.
TEST_F(PackageTest, FieldsAreWrittenBackToBackAndTheLengthFollows) {
  const struct {
    const char* name;
    void (*write)(package&);
    Bytes bytes;
  } cases[] = {
      {"u32", [](package& p) { p.WriteU32(0x01020304); }, {4, 3, 2, 1}},
      {"i32", [](package& p) { p.WriteI32(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"byte", [](package& p) { p.WriteByte(1); }, {1}},
      {"f64", [](package& p) { p.WriteF64(1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"empty wide", [](package& p) { p.WriteWStr(L""); }, {0, 0, 0, 0, 0, 0}},
      {"null wide", [](package& p) { p.WriteWStr(nullptr); }, {0, 0, 0, 0, 0, 0}},
      {"wide", [](package& p) { p.WriteWStr(L"呼a"); }, {2, 0, 0, 0, 0x7C, 0x54, 0x61, 0, 0, 0}},
      {"wide n", [](package& p) { p.WriteWStrN(L"abc", 1); }, {1, 0, 0, 0, 0x61, 0, 0, 0}},
      {"surrogates", [](package& p) { p.WriteWStr(L"\U0001F600"); }, {2, 0, 0, 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}},
      {"narrow", [](package& p) { p.WriteStr("abc"); }, {3, 0, 0, 0, 0x61, 0x62, 0x63, 0}},
      {"error", [](package& p) { p.SetError(L"x"); }, {1, 0, 0, 0, 0x78, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting over on the same buffer drops the previous case's field, so the body holds just
    // this one.
    pkg.Init(buffer, 1, 2);
    c.write(pkg);
    EXPECT_EQ(Body(pkg), c.bytes);
    EXPECT_EQ(pkg.Length(), 40 + c.bytes.size());
    EXPECT_EQ(pkg.Position(), pkg.Length());
  }
}

TEST_F(PackageTest, NineteenChineseCharactersCountNineteenUnits) {
  const std::wstring text(19, L'网');
  pkg.WriteWStr(text.c_str());
  // Header 40, count 4, nineteen units of two bytes, terminator 2: 84 bytes.
  EXPECT_EQ(pkg.Length(), 40u + 4 + 38 + 2);
  package in(buffer, pkg.Length());
  // Nineteen units plus the terminator fill this array exactly.
  wchar_t out[20];
  EXPECT_EQ(in.ReadWStr20(out), 19u);
  EXPECT_EQ(std::wstring(out), text);
}

TEST_F(PackageTest, UnknownCommandErrorIsSeventySixBytes) {
  package request;
  // Smaller than the standard buffer, so the capacity is passed to Init explicitly.
  BYTE requestBuffer[64];
  request.Init(requestBuffer, sizeof(requestBuffer), 0xBEEF, 9);
  pkg.Init(buffer, request.Command(), request.Sequence());
  pkg.SetError(L"unknow command.");
  // 40 for the header, 4 for the count, 15 * 2 for the text and 2 for the terminator. The status
  // lives in the header and adds nothing to the length.
  EXPECT_EQ(pkg.Length(), 76u);
  EXPECT_EQ(pkg.Status(), 1u);
  EXPECT_FALSE(pkg.IsStatusOk());
  EXPECT_EQ(pkg.Command(), 0xBEEFu);
  EXPECT_EQ(pkg.Sequence(), 9u);
  package reply(buffer, pkg.Length());
  wchar_t text[260];
  EXPECT_EQ(reply.ReadWStr260(text), 15u);
  EXPECT_EQ(std::wstring(text), L"unknow command.");
}

TEST_F(PackageTest, EveryFieldReadsBackAsWritten) {
  // Above the largest signed 32-bit value, so a detour through a signed type would show.
  pkg.WriteU32(4000000000u);
  pkg.WriteI32(-7);
  pkg.WriteByte(1);
  pkg.WriteF64(2.5);
  pkg.WriteWStr(L"服务台\U0001F600");
  pkg.WriteStr("{\"a\":1}\n");
  const BYTE raw[3] = {9, 8, 7};
  pkg.WriteBytes(raw, 3);

  package in(buffer, pkg.Length());
  EXPECT_EQ(in.ReadU32(), 4000000000u);
  EXPECT_EQ(in.ReadI32(), -7);
  EXPECT_EQ(in.ReadByte(), 1);
  EXPECT_EQ(in.ReadF64(), 2.5);
  wchar_t wide[100];
  EXPECT_EQ(in.ReadWStr100(wide), 5u);  // units, not characters
  // The surrogate pair counted as two units is joined again, so the text equals the original.
  EXPECT_EQ(std::wstring(wide), L"服务台\U0001F600");
  static char json[65536];
  EXPECT_EQ(in.ReadStr65535(json), 8u);
  EXPECT_STREQ(json, "{\"a\":1}\n");
  BYTE back[3];
  in.ReadBytes(back, 3);
  EXPECT_EQ(0, std::memcmp(back, raw, 3));
  // The reads have consumed the package exactly, so one more byte must be refused.
  EXPECT_EQ(in.Position(), pkg.Length());
  EXPECT_THROW(in.ReadByte(), std::out_of_range);
}

// A string field claiming n units, followed by enough bytes for n units and the terminator.
Bytes WideField(DWORD n) {
  Bytes field(4);
  std::memcpy(field.data(), &n, 4);
  // For n = 19 this makes 4 + 20 * 2 = 44 bytes. Huge counts get no text: besides the memory, n +
  // 1 would wrap to 0 for 4294967295. The filler also covers the terminator, so the field does not
  // end in a zero.
  if (n < 100000) field.resize(4 + (n + 1) * 2, 0x41);
  return field;
}

TEST(BoundedReaders, RefuseFieldsBeyondTheirBound) {
  const struct {
    DWORD n;
    // 19 units and a terminator fill the 20-element array; 20 units would leave no room for the
    // terminator.
    bool fits;
  } cases[] = {{0, true}, {19, true}, {20, false}, {4294967295u, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    static BYTE buffer[PACKAGE_BUFFER_SIZE];
    package out;
    out.Init(buffer, 1, 1);
    const Bytes field = WideField(c.n);
    out.WriteBytes(field.data(), static_cast<DWORD>(field.size()));
    package in(buffer, out.Length());
    wchar_t text[20];
    if (c.fits) {
      EXPECT_EQ(in.ReadWStr20(text), c.n);
    } else {
      // Caught by hand rather than with EXPECT_THROW because the message is checked as well.
      try {
        in.ReadWStr20(text);
        ADD_FAILURE() << "no exception";
      } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "package out of range");
      }
    }
  }
}

// The number in a reader's name does not tell its limit: ReadWStr260 stops at 259 units, yet
// ReadWStr255 accepts 255 and needs an array of 256. Each reader is therefore listed with its own
// longest text.
TEST(BoundedReaders, EachHasItsOwnBound) {
  const struct {
    const char* name;
    DWORD longest;
    DWORD (*read)(package&);
  } readers[] = {
      {"ReadWStr32", 31,
       [](package& p) {
         static wchar_t b[32];
         return p.ReadWStr32(b);
       }},
      {"ReadWStr40", 39,
       [](package& p) {
         static wchar_t b[40];
         return p.ReadWStr40(b);
       }},
      {"ReadWStr64", 63,
       [](package& p) {
         static wchar_t b[64];
         return p.ReadWStr64(b);
       }},
      {"ReadWStr100", 99,
       [](package& p) {
         static wchar_t b[100];
         return p.ReadWStr100(b);
       }},
      {"ReadWStr255", 255,
       [](package& p) {
         static wchar_t b[256];
         return p.ReadWStr255(b);
       }},
      {"ReadWStr260", 259,
       [](package& p) {
         static wchar_t b[260];
         return p.ReadWStr260(b);
       }},
      {"ReadWStr1023", 1023,
       [](package& p) {
         static wchar_t b[1024];
         return p.ReadWStr1023(b);
       }},
      {"ReadWStr1024", 1024,
       [](package& p) {
         static wchar_t b[1025];
         return p.ReadWStr1024(b);
       }},
  };
  static BYTE buffer[PACKAGE_BUFFER_SIZE];
  for (const auto& r : readers) {
    SCOPED_TRACE(r.name);
    // The longest text must pass and one unit more must fail. The longer field is complete in the
    // package, so the refusal comes from the reader's bound and not from missing bytes.
    for (DWORD n : {r.longest, r.longest + 1}) {
      package out;
      out.Init(buffer, 1, 1);
      const Bytes field = WideField(n);
      out.WriteBytes(field.data(), static_cast<DWORD>(field.size()));
      package in(buffer, out.Length());
      if (n == r.longest)
        EXPECT_EQ(r.read(in), n);
      else
        EXPECT_THROW(r.read(in), std::out_of_range);
    }
  }
}

TEST(BoundedReaders, NarrowReadersRefuseTheirBoundToo) {
  static BYTE buffer[PACKAGE_BUFFER_SIZE];
  package out;
  out.Init(buffer, 1, 1);
  // 1024 characters and a terminator would need 1025 bytes, one more than the array below has.
  const std::string host(1024, 'h');
  out.WriteStr(host.c_str());
  package in(buffer, out.Length());
  char name[1024];
  EXPECT_THROW(in.ReadStr1023(name), std::out_of_range);
}

TEST(BoundedReaders, NeverReadPastTheReceivedLength) {
  static BYTE buffer[PACKAGE_BUFFER_SIZE];
  package out;
  out.Init(buffer, 1, 1);
  // The field takes 4 + 12 + 2 = 18 bytes and ends at offset 58. Cut to a length of 50, the
  // package keeps just 6 bytes after the count, although the buffer goes on with readable filler.
  out.WriteWStr(L"abcdef");
  // The header says 8 bytes fewer than were written: the field now ends beyond the package.
  std::memset(buffer + 40 + 4 + 14, 0x41, 100);
  package cut(buffer, out.Length() - 8);
  wchar_t text[20];
  EXPECT_THROW(cut.ReadWStr20(text), std::out_of_range);
  // A header length beyond the bytes received is bounded by the capacity.
  package lying(buffer, 44);
  DWORD big = 1000;
  // Overwrites the length stored at offset 4. With 44 bytes received, one four-byte read still
  // fits behind the header and the second must throw, whatever the header claims.
  std::memcpy(buffer + 4, &big, 4);
  lying.ReadU32();
  EXPECT_THROW(lying.ReadU32(), std::out_of_range);
}

TEST(Writers, RefuseFieldsBeyondTheCapacityAndLeaveThePackageAsItWas) {
  BYTE buffer[50];
  package pkg;
  pkg.Init(buffer, sizeof(buffer), 1, 1);
  pkg.WriteU32(1);
  EXPECT_THROW(pkg.WriteWStr(L"abc"), std::out_of_range);  // needs 12, 6 left
  // The length is still 44, so the refused string did not leave its count behind.
  EXPECT_EQ(pkg.Length(), 44u);
  // An empty string needs 4 + 2 = 6 bytes, which fills the 50-byte buffer to the last byte.
  pkg.WriteWStr(L"");
  EXPECT_EQ(pkg.Length(), 50u);
  EXPECT_THROW(pkg.WriteByte(1), std::out_of_range);
}

}  // namespace
