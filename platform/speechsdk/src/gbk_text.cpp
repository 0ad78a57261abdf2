/*
 * Converts whole texts between CP936 and UTF-8 through iconv, giving nothing when the input holds
 * an invalid or cut-off sequence.
 */
#include <speechsdk/gbk_text.h>

#include <iconv.h>

#include <cerrno>

namespace gbk {
namespace {

std::optional<std::string> Convert(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Only a first guess at the size: 14 bytes of input start with 32 of output.
  std::string out(text.size() * 2 + 4, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  bool ok = true;
  while (in_left > 0) {
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<size_t>(-1)) continue;
    if (errno != E2BIG) {
      ok = false;
      break;
    }
    // iconv has already moved its pointers past what it converted, so only the output pointer must
    // be set anew in the resized buffer before going on.
    const size_t used = out.size() - out_left;
    out.resize(out.size() * 2);
    out_ptr = out.data() + used;
    out_left = out.size() - used;
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

std::optional<std::string> ToUtf8(const std::string& gbk_text) { return Convert(gbk_text, "CP936", "UTF-8"); }

std::optional<std::string> FromUtf8(const std::string& utf8_text) { return Convert(utf8_text, "UTF-8", "CP936"); }

}  // namespace gbk
