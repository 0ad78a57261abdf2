/*
 * Converts text through GLib, copying the result into a string before freeing GLib's buffer.
 */
#include "utf8.h"

#include <glib.h>

namespace Gdiplus::detail {

// The pointer casts below rely on equal element sizes.
static_assert(sizeof(wchar_t) == sizeof(gunichar), "wide text is UCS-4");

// The length is passed along, so the view needs no ending zero; a failed conversion gives an empty
// string.
std::string ToUtf8(std::wstring_view text) {
  glong written = 0;
  gchar* out = g_ucs4_to_utf8(reinterpret_cast<const gunichar*>(text.data()), static_cast<glong>(text.size()), nullptr,
                              &written, nullptr);
  if (!out) return {};
  std::string result(out, static_cast<std::size_t>(written));
  g_free(out);
  return result;
}

std::wstring FromUtf8(std::string_view text) {
  glong written = 0;
  gunichar* out = g_utf8_to_ucs4(text.data(), static_cast<glong>(text.size()), nullptr, &written, nullptr);
  if (!out) return {};
  std::wstring result(reinterpret_cast<const wchar_t*>(out), static_cast<std::size_t>(written));
  g_free(out);
  return result;
}

}  // namespace Gdiplus::detail
