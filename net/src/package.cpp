/*
 * Builds and reads a message in a buffer supplied by the caller: a header, then fields packed one
 * after another. Field writers obtain checked room from Reserve, advance m_position and store it
 * at header offset 4 as the length. Readers go through Take, which advances the same m_position
 * but stops at that stored length. Strings travel as a count, their units and a terminating zero.
 * A field that does not fit throws std::out_of_range.
 */
#include <cstring>
#include <cwchar>
#include <stdexcept>

#include <net/package.h>

namespace {

[[noreturn]] void OutOfRange() { throw std::out_of_range("package out of range"); }

void PutU16(BYTE* at, char16_t unit) {
  at[0] = static_cast<BYTE>(unit & 0xFF);
  at[1] = static_cast<BYTE>(unit >> 8);
}

char16_t GetU16(const BYTE* at) { return static_cast<char16_t>(at[0] | (at[1] << 8)); }

// UTF-16 units of the first n characters; code points above U+FFFF take two.
DWORD Utf16Units(const wchar_t* text, DWORD n) {
  DWORD units = 0;
  for (DWORD i = 0; i < n; ++i) {
    const auto c = static_cast<char32_t>(text[i]);
    units += (c > 0xFFFF && c <= 0x10FFFF) ? 2 : 1;
  }
  return units;
}

}  // namespace

DWORD package::HeaderField(DWORD offset) const {
  // Copied with memcpy because the buffer need not be aligned for a DWORD.
  DWORD value;
  std::memcpy(&value, m_data + offset, sizeof(value));
  return value;
}

void package::SetHeaderField(DWORD offset, DWORD value) { std::memcpy(m_data + offset, &value, sizeof(value)); }

// The buffer stays the caller's and must outlive its use here. It must have room for a whole
// header, which is copied in before any capacity check takes place.
void package::Init(BYTE* buffer, DWORD capacity, DWORD command, DWORD sequence) {
  m_data = buffer;
  m_capacity = capacity;
  PackageHeader header{PACKAGE_MAGIC, PACKAGE_HEADER_SIZE, command, sequence, PACKAGE_VERSION, 0, {}};
  std::memcpy(m_data, &header, sizeof(header));
  m_position = PACKAGE_HEADER_SIZE;
}

BYTE* package::Reserve(DWORD count) {
  // Subtracting from the capacity, rather than adding to the position, keeps a huge count from
  // wrapping around. With capacity 100 and position 90, a count of 10 passes and 11 throws. The
  // position does not move here; the caller advances it after filling the bytes.
  if (!m_data || m_position > m_capacity || count > m_capacity - m_position) OutOfRange();
  return m_data + m_position;
}

DWORD package::ReadLimit() const {
  // A buffer shorter than a header has no length field to read, so nothing in it is readable. A
  // stored length beyond the buffer is cut to the capacity: 500 in a buffer of 200 gives 200.
  const DWORD length = m_capacity >= PACKAGE_HEADER_SIZE ? Length() : 0;
  return length < m_capacity ? length : m_capacity;
}

const BYTE* package::Take(DWORD count) {
  const DWORD limit = ReadLimit();
  if (!m_data || m_position > limit || count > limit - m_position) OutOfRange();
  const BYTE* at = m_data + m_position;
  m_position += count;
  return at;
}

void package::WriteBytes(const void* bytes, DWORD count) {
  BYTE* at = Reserve(count);
  if (count) std::memcpy(at, bytes, count);
  m_position += count;
  SetHeaderField(4, m_position);
}

void package::WriteU32(DWORD value) { WriteBytes(&value, sizeof(value)); }
void package::WriteI32(INT value) { WriteBytes(&value, sizeof(value)); }
void package::WriteByte(BYTE value) { WriteBytes(&value, sizeof(value)); }
void package::WriteF64(double value) { WriteBytes(&value, sizeof(value)); }

void package::WriteWStrN(const wchar_t* text, DWORD n) {
  if (!text) n = 0;
  const DWORD units = Utf16Units(text, n);
  // The whole field is checked before any byte is written: a refused field leaves no trace.
  if (units > (0xFFFFFFFFu - 6) / 2) OutOfRange();
  BYTE* at = Reserve(4 + units * 2 + 2);
  std::memcpy(at, &units, 4);
  at += 4;
  for (DWORD i = 0; i < n; ++i) {
    auto c = static_cast<char32_t>(text[i]);
    if (c > 0xFFFF && c <= 0x10FFFF) {
      // A surrogate pair carries 20 bits, ten in each half: U+1F600 less 0x10000 is 0xF600, which
      // gives 0xD83D and 0xDE00.
      c -= 0x10000;
      PutU16(at, static_cast<char16_t>(0xD800 + (c >> 10)));
      PutU16(at + 2, static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
      at += 4;
    } else {
      // Values beyond the Unicode range become the replacement character U+FFFD; they were counted
      // as one unit, so the reserved size still matches.
      PutU16(at, static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c));
      at += 2;
    }
  }
  PutU16(at, 0);
  m_position += 4 + units * 2 + 2;
  SetHeaderField(4, m_position);
}

void package::WriteWStr(const wchar_t* text) { WriteWStrN(text, text ? static_cast<DWORD>(std::wcslen(text)) : 0); }

void package::WriteStrN(const char* text, DWORD n) {
  if (!text) n = 0;
  // Keeps 4 + n + 1 from wrapping. A text of 3 bytes takes 8: the count, the bytes and the zero.
  if (n > 0xFFFFFFFFu - 5) OutOfRange();
  BYTE* at = Reserve(4 + n + 1);
  std::memcpy(at, &n, 4);
  if (n) std::memcpy(at + 4, text, n);
  at[4 + n] = 0;
  m_position += 4 + n + 1;
  SetHeaderField(4, m_position);
}

void package::WriteStr(const char* text) { WriteStrN(text, text ? static_cast<DWORD>(std::strlen(text)) : 0); }

void package::SetError(const wchar_t* text) {
  // The flag is set before the text is written, so it stays set even when the text does not fit
  // and WriteWStr throws.
  SetHeaderField(20, 1);
  WriteWStr(text);
}

void package::PatchU32(DWORD offset, DWORD value) {
  // Overwrites bytes in place, leaving position and length alone. With capacity 100, offset 96 is
  // the last one accepted.
  if (!m_data || offset > m_capacity || m_capacity - offset < sizeof(value)) OutOfRange();
  std::memcpy(m_data + offset, &value, sizeof(value));
}

void package::ReadBytes(void* out, DWORD count) {
  const BYTE* at = Take(count);
  if (count) std::memcpy(out, at, count);
}

DWORD package::ReadU32() {
  DWORD value;
  ReadBytes(&value, sizeof(value));
  return value;
}

INT package::ReadI32() {
  INT value;
  ReadBytes(&value, sizeof(value));
  return value;
}

BYTE package::ReadByte() { return *Take(1); }

double package::ReadF64() {
  double value;
  ReadBytes(&value, sizeof(value));
  return value;
}

DWORD package::ReadWStrBounded(wchar_t* out, DWORD bound) {
  const DWORD n = ReadU32();
  // n + 1 compared without wrap-around, so that n = 0xFFFFFFFF is refused too.
  if (n >= bound) OutOfRange();
  // The terminator is taken along with the text, so that the position lands on the next field.
  const BYTE* units = Take((n + 1) * 2);
  DWORD written = 0;
  for (DWORD i = 0; i < n; ++i) {
    const char16_t u = GetU16(units + i * 2);
    // A valid pair becomes one wide character, 0xD83D 0xDE00 giving U+1F600 again; a surrogate
    // without its partner is passed through unchanged. Output never exceeds n characters, so with
    // n below bound the final zero fits.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
      const char16_t low = GetU16(units + (i + 1) * 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out[written++] = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    out[written++] = static_cast<wchar_t>(u);
  }
  out[written] = 0;
  return n;
}

DWORD package::ReadStrBounded(char* out, DWORD bound) {
  const DWORD n = ReadU32();
  if (n >= bound) OutOfRange();
  const BYTE* bytes = Take(n + 1);
  std::memcpy(out, bytes, n);
  // The zero is set here, whatever byte the package holds in that place.
  out[n] = 0;
  return n;
}
