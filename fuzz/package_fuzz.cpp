// The package reader and writer: values written into a buffer of the fuzzer's capacity read back
// the same, a refused write leaves no trace, and reading any bytes as a received package either
// yields values or throws std::out_of_range.
#include <cstring>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <net/package.h>
#include <net/result_set.h>

#include "fuzz_input.h"

namespace {

using Value = std::variant<DWORD, BYTE, double, std::wstring, std::string>;

// A character the wire carries both ways: no terminator, no lone surrogate.
wchar_t CarriedCharacter(FuzzInput& input) {
  // Three bytes reach 0xFFFFFF, so the remainder brings the value back to at most 0x10FFFF:
  // 0x110041 becomes 0x41.
  const uint32_t c = (input.Byte() | input.Byte() << 8 | input.Byte() << 16) % 0x110000;
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) return L'?';
  return static_cast<wchar_t>(c);
}

Value NextValue(FuzzInput& input) {
  switch (input.Byte() % 5) {
    case 0:
      return DWORD{input.U32()};
    case 1:
      return BYTE{input.Byte()};
    case 2: {
      // Any 64 bits are allowed, so NaN, infinities and negative zero occur as well.
      const uint64_t bits = input.U32() | static_cast<uint64_t>(input.U32()) << 32;
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    case 3: {
      // At most 510 characters, well within the 1025 that ReadsBack sets aside.
      std::wstring text(input.Byte() * 2u, L'\0');
      for (wchar_t& c : text) c = CarriedCharacter(input);
      return text;
    }
    default: {
      // At most 1020 characters, which stays under the 1023 that ReadStr1023 is named for.
      std::string text(input.Byte() * 4u, '\0');
      // Setting the lowest bit keeps a zero byte out: 0x00 becomes 0x01. ReadsBack compares up to
      // the first terminator, so a zero inside would cut the text short.
      for (char& c : text) c = static_cast<char>(input.Byte() | 1);
      return text;
    }
  }
}

// The variant holds one alternative at a time, so just one of these writes runs.
void Write(package& out, const Value& value) {
  if (auto* u = std::get_if<DWORD>(&value)) out.WriteU32(*u);
  if (auto* b = std::get_if<BYTE>(&value)) out.WriteByte(*b);
  if (auto* f = std::get_if<double>(&value)) out.WriteF64(*f);
  if (auto* w = std::get_if<std::wstring>(&value)) out.WriteWStrN(w->data(), static_cast<DWORD>(w->size()));
  if (auto* s = std::get_if<std::string>(&value)) out.WriteStrN(s->data(), static_cast<DWORD>(s->size()));
}

// Consumes the value from the package as it compares, so values must be asked for in the order
// they were written.
bool ReadsBack(package& in, const Value& value) {
  if (auto* u = std::get_if<DWORD>(&value)) return in.ReadU32() == *u;
  if (auto* b = std::get_if<BYTE>(&value)) return in.ReadByte() == *b;
  if (auto* f = std::get_if<double>(&value)) {
    const double read = in.ReadF64();
    // Compared bit by bit, since NaN is unequal to itself and 0.0 equals -0.0 under ==.
    return std::memcmp(&read, f, sizeof read) == 0;
  }
  if (auto* w = std::get_if<std::wstring>(&value)) {
    std::vector<wchar_t> text(1025);
    in.ReadWStr1024(text.data());
    return *w == text.data();
  }
  std::vector<char> text(1024);
  in.ReadStr1023(text.data());
  return std::get<std::string>(value) == text.data();
}

void RoundTrip(FuzzInput& input) {
  // From no room for a body at all up to 4080 bytes, so that some writes fit and others are
  // refused.
  const DWORD capacity = PACKAGE_HEADER_SIZE + input.Byte() * 16u;
  std::vector<BYTE> buffer(capacity);
  package out;
  out.Init(buffer.data(), capacity, input.U32(), input.U32());
  std::vector<Value> written;
  // A refusal does not end the loop: a shorter value may still fit after a longer one was turned
  // away.
  for (int i = 0; i < 16 && !input.Empty(); ++i) {
    const Value value = NextValue(input);
    const DWORD before = out.Position();
    try {
      Write(out, value);
      // Reached only when Write did not throw, so written lists exactly what the buffer should
      // hold.
      written.push_back(value);
    } catch (const std::out_of_range&) {
      // Position and length both have to equal the old position, because in a package being
      // written the two move together.
      Promise(out.Position() == before && out.Length() == before, "a refused write leaves no trace");
    }
  }
  package in(buffer.data(), out.Length());
  for (const Value& value : written) Promise(ReadsBack(in, value), "a written value reads back the same");
  Promise(in.Position() == out.Length(), "reading back ends where writing ended");
}

// Reads of the fuzzer's choice over the bytes as they came: values or out_of_range, nothing else.
void HostileReads(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  // The same bytes serve twice, as the package being read and as the script that picks the reads.
  FuzzInput script(data, size);
  package in(bytes.data(), static_cast<DWORD>(bytes.size()));
  // Room for 1024 characters and a terminator, shared by both wide reads.
  wchar_t wide[1025];
  char narrow[65536];
  try {
    if (script.Byte() & 1) {
      const ResultSetShape shape = ReadResultSetShape(in);
      (void)shape;
    }
    // Once the script is used up, Byte yields 0 and the remaining turns are ReadU32, until the
    // package runs out or 64 reads are done.
    for (int i = 0; i < 64; ++i) {
      switch (script.Byte() % 6) {
        case 0:
          in.ReadU32();
          break;
        case 1:
          in.ReadByte();
          break;
        case 2:
          in.ReadF64();
          break;
        case 3:
          in.ReadWStr64(wide);
          break;
        case 4:
          in.ReadWStr1024(wide);
          break;
        default:
          in.ReadStr65535(narrow);
          break;
      }
    }
  } catch (const std::out_of_range&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // RoundTrip advances this cursor, while HostileReads starts again from the first byte.
  FuzzInput input(data, size);
  RoundTrip(input);
  HostileReads(data, size);
  return 0;
}
