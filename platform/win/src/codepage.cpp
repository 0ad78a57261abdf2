// ANSI (GBK) and UTF-8 conversions through iconv, with Win32's handling of what cannot convert.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <type_traits>

#include <win/error.h>
#include <win/unicode.h>

namespace {

// iconv descriptors are costly to open and not shareable between threads: keep one per thread.
class Converter {
 public:
  Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // iconv_open reports failure as -1 cast to the descriptor type, not as null, so the destructor
  // and both GBK functions must test for that value before they use the descriptor.
  bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return m_cd; }

 private:
  iconv_t m_cd;
};

Converter& GbkToWide() {
  // Opened at the thread's first text with a non-ASCII part and closed when the thread ends. An
  // open that failed is not tried again in that thread.
  thread_local Converter c("WCHAR_T", "CP936");
  return c;
}
Converter& WideToGbk() {
  thread_local Converter c("CP936", "WCHAR_T");
  return c;
}

bool IsGbk(UINT codePage) { return codePage == CP_ACP || codePage == CP_GBK; }

// GBK keeps ASCII as it is: the ASCII head of a text needs no converter, and most texts are all head.
template <typename Char>
size_t AsciiHead(std::basic_string_view<Char> text) {
  // The cast to unsigned matters where char is signed: byte 0x81 would be negative there, pass as
  // below 0x80 and be taken for ASCII.
  size_t n = 0;
  while (n < text.size() && static_cast<std::make_unsigned_t<Char>>(text[n]) < 0x80) ++n;
  return n;
}

std::wstring GbkDecode(std::string_view text) {
  const size_t head = AsciiHead(text);
  std::wstring out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(head));
  text.remove_prefix(head);
  if (text.empty()) return out;
  Converter& conv = GbkToWide();
  if (!conv.ok()) return {};
  // The descriptor is reused from call to call, so it is put back to its initial state before new
  // input.
  iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
  out.reserve(out.size() + text.size());
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  wchar_t chunk[256];
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(chunk);
    size_t outLeft = sizeof(chunk);
    const size_t r = iconv(conv.get(), &in, &inLeft, &outPtr, &outLeft);
    // Whatever was converted before an error is kept first, so a replacement lands in its right
    // place in the text.
    out.append(chunk, (sizeof(chunk) - outLeft) / sizeof(wchar_t));
    // E2BIG only means that the chunk is full: in and inLeft have already moved on, and the next
    // round continues there. 600 two-byte characters take three rounds of 256, 256 and 88 units.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A byte GBK does not know (or a cut-off pair): one replacement, then go on after it.
      out += static_cast<wchar_t>(0xFFFD);
      // Stepping one byte on guarantees that the loop ends. For "A" followed by a lone 0x81, the
      // head gives "A", iconv stops at the cut-off pair, and the result is "A" and one U+FFFD.
      ++in;
      --inLeft;
      iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

std::string GbkEncode(std::wstring_view text, char defaultChar, bool* usedDefault) {
  const size_t head = AsciiHead(text);
  std::string out(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(head));
  text.remove_prefix(head);
  if (text.empty()) return out;
  Converter& conv = WideToGbk();
  if (!conv.ok()) return {};
  iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
  // GBK needs at most two bytes for a character, so this reservation covers the whole rest.
  out.reserve(out.size() + text.size() * 2);
  char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(text.data()));
  size_t inLeft = text.size() * sizeof(wchar_t);
  char chunk[512];
  while (inLeft > 0) {
    char* outPtr = chunk;
    size_t outLeft = sizeof(chunk);
    const size_t r = iconv(conv.get(), &in, &inLeft, &outPtr, &outLeft);
    out.append(chunk, sizeof(chunk) - outLeft);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // A character GBK lacks: the default character in its place, as Windows does.
      out += defaultChar;
      // Only ever set here, never cleared: callers must start it at false.
      if (usedDefault) *usedDefault = true;
      in += sizeof(wchar_t);
      inLeft -= sizeof(wchar_t);
      iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

// The text a Win32 length describes: -1 includes the terminating zero.
template <typename Char>
std::basic_string_view<Char> Span(const Char* text, int length) {
  // The terminator is part of the span, so it is converted and counted too: "ab" with length -1
  // gives three units. With an explicit length no terminator is added to the output.
  if (length < 0) return std::basic_string_view<Char>(text, std::char_traits<Char>::length(text) + 1);
  return std::basic_string_view<Char>(text, static_cast<size_t>(length));
}

// Either the whole text is copied or nothing. For three converted units, outSize 0 returns 3,
// outSize 2 returns 0 with ERROR_INSUFFICIENT_BUFFER and leaves out untouched, and outSize 3 or
// more copies and returns 3.
template <typename Char>
int CopyOut(const std::basic_string<Char>& converted, Char* out, int outSize) {
  if (outSize == 0) return static_cast<int>(converted.size());
  if (converted.size() > static_cast<size_t>(outSize)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, converted.data(), converted.size() * sizeof(Char));
  return static_cast<int>(converted.size());
}

}  // namespace

std::wstring CodePageToWide(UINT codePage, std::string_view text) {
  if (codePage == CP_UTF8) return Utf8ToWide(text);
  if (IsGbk(codePage)) return GbkDecode(text);
  return {};
}

std::string WideToCodePage(UINT codePage, std::wstring_view text, bool* usedDefaultChar) {
  // Cleared before the code page is chosen, so the caller reads a defined value on the UTF-8 path
  // and for an unsupported code page as well.
  if (usedDefaultChar) *usedDefaultChar = false;
  if (codePage == CP_UTF8) return WideToUtf8(text);
  if (IsGbk(codePage)) return GbkEncode(text, '?', usedDefaultChar);
  return {};
}

int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int length, LPWSTR out, int outSize) {
  if (!text || outSize < 0 || (outSize > 0 && !out) || (codePage != CP_UTF8 && !IsGbk(codePage))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::wstring converted = CodePageToWide(codePage, Span(text, length));
  // An empty result, as GBK gives for length 0, returns 0 and leaves the last error as it was.
  if (converted.empty()) return 0;
  return CopyOut(converted, out, outSize);
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int length, LPSTR out, int outSize, LPCSTR defaultChar,
                        BOOL* usedDefaultChar) {
  if (!text || outSize < 0 || (outSize > 0 && !out) || (codePage != CP_UTF8 && !IsGbk(codePage))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Stays false for UTF-8, where no default character is put in, so the caller's flag is then
  // FALSE.
  bool used = false;
  const std::wstring_view span = Span(text, length);
  const std::string converted =
      codePage == CP_UTF8 ? WideToUtf8(span) : GbkEncode(span, defaultChar ? *defaultChar : '?', &used);
  if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  if (converted.empty()) return 0;
  return CopyOut(converted, out, outSize);
}
