/*
 * Formats printf-style text with Windows conventions for both narrow and wide strings, using one
 * set of templates. Format walks the format string, ParseSpec reads the options of each
 * conversion, and the argument is then fetched by its size: numbers are printed by the C library,
 * while text and characters are converted to the output's character type and padded here. All
 * steps draw from one va_list, so each conversion must read exactly what the caller passed, in
 * order. The entry points at the end wrap Format, and the bounded ones copy its result into the
 * caller's buffer.
 */
#include <cstdio>
#include <cstring>
#include <cwchar>

#include <win/format.h>
#include <win/unicode.h>

namespace {

// Integer conversions given LongDouble or Wide read a plain int, as with Default; LongDouble
// matters only to floating conversions and Wide only to text and characters.
enum class Size { Default, Char, Short, Long, LongLong, SizeT, IntMax, PtrDiff, LongDouble, Wide };

// A width or precision of -1 means none was given, which differs from 0: "%.0f" prints no decimals
// while "%f" prints six.
struct Spec {
  std::string flags;
  int width = -1;
  int precision = -1;
  Size size = Size::Default;
  char conversion = 0;
};

// Widens byte by byte without any code page, so the input has to be ASCII, such as digits and
// signs.
template <typename Char>
void Append(std::basic_string<Char>& out, std::string_view ascii) {
  out.append(ascii.begin(), ascii.end());
}

// Pads a converted text to its field width.
template <typename Char>
void AppendPadded(std::basic_string<Char>& out, std::basic_string_view<Char> text, const Spec& spec) {
  // A missing width counts as 0 and longer text is never cut: "ab" in width 5 gets three spaces,
  // "abcdef" gets none.
  const size_t width = spec.width > 0 ? static_cast<size_t>(spec.width) : 0;
  const size_t pad = width > text.size() ? width - text.size() : 0;
  const bool left = spec.flags.find('-') != std::string::npos;
  if (!left) out.append(pad, Char(' '));
  out.append(text);
  if (left) out.append(pad, Char(' '));
}

// The conversion is passed as int: va_start on a parameter that undergoes promotion is undefined.
std::string PrintfNumber(const Spec& spec, const char* length, int conversion, ...) {
  // Rebuilds the conversion for the C library: flag "-", width 8, precision 2 and conversion f
  // become "%-8.2f". The length must match the type of the variadic argument.
  std::string format = "%" + spec.flags;
  if (spec.width >= 0) format += std::to_string(spec.width);
  if (spec.precision >= 0) format += "." + std::to_string(spec.precision);
  format += length;
  format += static_cast<char>(conversion);
  va_list args;
  va_start(args, conversion);
  // The measuring pass uses up args, so the printing pass needs its own copy.
  va_list again;
  va_copy(again, args);
  const int needed = std::vsnprintf(nullptr, 0, format.c_str(), args);
  va_end(args);
  std::string out(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
  // The extra byte is the string's own terminator slot, which vsnprintf overwrites with zero. A
  // failed or empty measurement skips this and returns an empty string.
  if (needed > 0) std::vsnprintf(out.data(), out.size() + 1, format.c_str(), again);
  va_end(again);
  return out;
}

// Reads flags, width, precision and size at format[i]; i ends on the conversion character.
template <typename Char>
Spec ParseSpec(const Char* format, size_t& i, va_list& args) {
  Spec spec;
  // The lower bound keeps strchr from matching the terminating zero, which would run past the end.
  // The upper bound keeps the cast from turning a wide character into a flag: U+012D would be cut
  // to 0x2D, a minus.
  while (format[i] > 0 && format[i] < 128 && std::strchr("-+ #0'", static_cast<char>(format[i])))
    spec.flags += static_cast<char>(format[i++]);
  if (format[i] == '*') {
    spec.width = va_arg(args, int);
    // A negative width argument means left alignment, so -8 becomes the "-" flag with width 8.
    if (spec.width < 0) spec.flags += '-', spec.width = -spec.width;
    ++i;
  } else {
    // The first digit replaces the -1 marker: "12" goes from -1 to 1, then to 12.
    while (format[i] >= '0' && format[i] <= '9')
      spec.width = (spec.width < 0 ? 0 : spec.width * 10) + (format[i++] - '0');
  }
  if (format[i] == '.') {
    ++i;
    // A dot without digits means precision 0.
    spec.precision = 0;
    if (format[i] == '*') {
      // A negative argument stays negative, and the later checks for >= 0 then treat the precision
      // as not given.
      spec.precision = va_arg(args, int);
      ++i;
    } else {
      while (format[i] >= '0' && format[i] <= '9') spec.precision = spec.precision * 10 + (format[i++] - '0');
    }
  }
  // Modifiers are read until a character is none of them. A doubled letter is recognised from the
  // size set by the first: "hh" goes to Short, then Char, and "ll" to Long, then LongLong.
  for (;;) {
    const Char c = format[i];
    if (c == 'h') {
      spec.size = spec.size == Size::Short ? Size::Char : Size::Short;
    } else if (c == 'l') {
      spec.size = spec.size == Size::Long ? Size::LongLong : Size::Long;
    } else if (c == 'L') {
      spec.size = Size::LongDouble;
    } else if (c == 'z') {
      spec.size = Size::SizeT;
    } else if (c == 'j') {
      spec.size = Size::IntMax;
    } else if (c == 't') {
      spec.size = Size::PtrDiff;
    } else if (c == 'w') {
      spec.size = Size::Wide;
    } else if (c == 'I') {
      if (format[i + 1] == '6' && format[i + 2] == '4') {
        spec.size = Size::LongLong, i += 2;
      } else if (format[i + 1] == '3' && format[i + 2] == '2') {
        spec.size = Size::Default, i += 2;
      } else {
        spec.size = Size::SizeT;
      }
    } else {
      break;
    }
    ++i;
  }
  // A wide character beyond ASCII becomes '?', which matches no conversion, so Format echoes the
  // original character.
  spec.conversion = format[i] < 128 ? static_cast<char>(format[i]) : '?';
  return spec;
}

// Small types arrive promoted to int and are cut back here, so %hhd with 300 prints 44. Every size
// is widened to long long, which lets Format print them all with the one length "ll".
long long SignedArg(Size size, va_list& args) {
  switch (size) {
    case Size::Char:
      return static_cast<signed char>(va_arg(args, int));
    case Size::Short:
      return static_cast<short>(va_arg(args, int));
    case Size::Long:
      return va_arg(args, long);
    case Size::LongLong:
      return va_arg(args, long long);
    case Size::SizeT:
    case Size::PtrDiff:
      return va_arg(args, ptrdiff_t);
    case Size::IntMax:
      return va_arg(args, intmax_t);
    default:
      return va_arg(args, int);
  }
}

// Reading at the argument's own size before widening avoids sign extension: %x with an int of -1
// prints eight f digits, not sixteen.
unsigned long long UnsignedArg(Size size, va_list& args) {
  switch (size) {
    case Size::Char:
      return static_cast<unsigned char>(va_arg(args, unsigned));
    case Size::Short:
      return static_cast<unsigned short>(va_arg(args, unsigned));
    case Size::Long:
      return va_arg(args, unsigned long);
    case Size::LongLong:
      return va_arg(args, unsigned long long);
    case Size::SizeT:
    case Size::PtrDiff:
      return va_arg(args, size_t);
    case Size::IntMax:
      return va_arg(args, uintmax_t);
    default:
      return va_arg(args, unsigned);
  }
}

std::wstring ToWide(std::string_view narrow) { return CodePageToWide(CP_ACP, narrow); }
std::string ToNarrow(std::wstring_view wide) { return WideToCodePage(CP_ACP, wide); }

template <typename Char>
void AppendText(std::basic_string<Char>& out, const Spec& spec, bool wideArg, va_list& args,
                std::basic_string<Char>* texts) {
  std::basic_string<Char> text;
  if (wideArg) {
    const wchar_t* s = va_arg(args, const wchar_t*);
    std::wstring_view v = s ? std::wstring_view(s) : std::wstring_view(L"(null)");
    // Precision counts units of the argument before conversion, while the field width counts units
    // of the output after it.
    if (spec.precision >= 0) v = v.substr(0, static_cast<size_t>(spec.precision));
    // The choice has to be made at compile time, because assigning a view of the other character
    // type would not compile.
    if constexpr (sizeof(Char) == sizeof(wchar_t))
      text.assign(v);
    else
      text = ToNarrow(v);
  } else {
    const char* s = va_arg(args, const char*);
    std::string_view v = s ? std::string_view(s) : std::string_view("(null)");
    if (spec.precision >= 0) v = v.substr(0, static_cast<size_t>(spec.precision));
    if constexpr (sizeof(Char) == sizeof(wchar_t))
      text = ToWide(v);
    else
      text.assign(v);
  }
  // Collects the text after the precision cut and conversion but before padding, each closed by a
  // zero: "a" and "bc" add a, 0, b, c, 0.
  if (texts) {
    texts->append(text);
    texts->push_back(Char(0));
  }
  AppendPadded<Char>(out, text, spec);
}

template <typename Char>
void AppendChar(std::basic_string<Char>& out, const Spec& spec, bool wideArg, va_list& args) {
  // A char is promoted to int in a variadic call, so both kinds are read as int and then narrowed.
  // Precision has no effect on characters.
  const int value = va_arg(args, int);
  std::basic_string<Char> text;
  if (wideArg) {
    const wchar_t w = static_cast<wchar_t>(value);
    if constexpr (sizeof(Char) == sizeof(wchar_t))
      text.assign(1, w);
    else
      text = ToNarrow(std::wstring_view(&w, 1));
  } else {
    const char c = static_cast<char>(value);
    if constexpr (sizeof(Char) == sizeof(wchar_t))
      text = ToWide(std::string_view(&c, 1));
    else
      text.assign(1, c);
  }
  AppendPadded<Char>(out, text, spec);
}

template <typename Char>
std::basic_string<Char> Format(const Char* format, va_list args, std::basic_string<Char>* texts = nullptr) {
  constexpr bool kWideFormat = sizeof(Char) == sizeof(wchar_t);
  std::basic_string<Char> out;
  // A null format gives an empty string and reads no arguments.
  if (!format) return out;
  va_list ap;
  // Where va_list is an array type, the parameter has decayed to a pointer and cannot bind to the
  // helpers' va_list reference; this local copy can.
  va_copy(ap, args);
  for (size_t i = 0; format[i]; ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    ++i;
    if (format[i] == '%') {
      out += Char('%');
      continue;
    }
    // Leaves i on the conversion character, which the loop's own increment then steps over.
    const Spec spec = ParseSpec(format, i, ap);
    // The format ended inside a conversion. Stopping here keeps the loop from stepping past the
    // terminator, and the unfinished conversion prints nothing.
    if (!format[i]) break;
    const bool explicitWide = spec.size == Size::Long || spec.size == Size::Wide;
    const bool explicitNarrow = spec.size == Size::Short;
    switch (spec.conversion) {
      case 'd':
      case 'i':
        Append(out, PrintfNumber(spec, "ll", spec.conversion, SignedArg(spec.size, ap)));
        break;
      case 'u':
      case 'o':
      case 'x':
      case 'X':
        Append(out, PrintfNumber(spec, "ll", spec.conversion, UnsignedArg(spec.size, ap)));
        break;
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A':
        if (spec.size == Size::LongDouble)
          Append(out, PrintfNumber(spec, "L", spec.conversion, va_arg(ap, long double)));
        else
          Append(out, PrintfNumber(spec, "", spec.conversion, va_arg(ap, double)));
        break;
      case 'p':
        Append(out, PrintfNumber(spec, "", 'p', va_arg(ap, void*)));
        break;
      case 's':
      case 'S': {
        const bool lower = spec.conversion == 's';
        // Without a size, %s takes the format's own character type and %S the other one: in a wide
        // format %s is wide and %S narrow, in a narrow format the reverse. An h, l or w overrides
        // this.
        const bool wide = explicitWide || (!explicitNarrow && (lower == kWideFormat));
        AppendText(out, spec, wide, ap, texts);
        break;
      }
      case 'c':
      case 'C': {
        const bool lower = spec.conversion == 'c';
        const bool wide = explicitWide || (!explicitNarrow && (lower == kWideFormat));
        AppendChar(out, spec, wide, ap);
        break;
      }
      case 'n':
        // Nothing is written through the pointer, but it must be consumed so that later
        // conversions read their own arguments.
        va_arg(ap, void*);
        break;
      default:
        // An unknown conversion is echoed without its options and takes no argument of its own:
        // "%5y" prints "%y".
        out += Char('%');
        out += format[i];
        break;
    }
  }
  va_end(ap);
  return out;
}

// Copies what fits and terminates it, returning the length or -1 if the text was cut. With count
// 4, "abc" returns 3, while "abcd" leaves "abc" and returns -1.
template <typename Char>
int CopyTerminated(const std::basic_string<Char>& text, Char* buffer, size_t count) {
  if (!buffer || count == 0) return -1;
  const size_t n = text.size() < count ? text.size() : count - 1;
  std::memcpy(buffer, text.data(), n * sizeof(Char));
  buffer[n] = 0;
  return n == text.size() ? static_cast<int>(n) : -1;
}

}  // namespace

std::wstring FormatWideV(const wchar_t* format, va_list args) { return Format(format, args); }
// Text arguments are appended to texts, which is not cleared first.
std::wstring FormatWideV(const wchar_t* format, va_list args, std::wstring& texts) {
  return Format(format, args, &texts);
}
std::string FormatAnsiV(const char* format, va_list args) { return Format(format, args); }

std::wstring FormatWide(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::wstring out = Format(format, args);
  va_end(args);
  return out;
}

std::string FormatAnsi(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = Format(format, args);
  va_end(args);
  return out;
}

int swprintf_s(wchar_t* buffer, size_t count, const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  const std::wstring out = Format(format, args);
  va_end(args);
  return CopyTerminated(out, buffer, count);
}

int sprintf_s(char* buffer, size_t count, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string out = Format(format, args);
  va_end(args);
  return CopyTerminated(out, buffer, count);
}
