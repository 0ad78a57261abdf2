/*
 * Answers Windows queries for system text from Linux sources: the program's path from /proc and
 * error messages from strerror_r. Both convert UTF-8 to wide text and copy it into the caller's
 * buffer, returning the length without the terminator, or 0 on failure.
 */
#include <win/system_text.h>

#include <win/error.h>
#include <win/unicode.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

DWORD CopySystemText(const std::wstring& text, LPWSTR out, DWORD size) {
  if (!out || size == 0) return 0;
  // One place is kept for the terminator: size 4 takes at most three characters, and cutting sets
  // the last error.
  const DWORD n = static_cast<DWORD>(std::min<size_t>(text.size(), size - 1));
  std::wmemcpy(out, text.data(), n);
  out[n] = 0;
  if (n < text.size()) SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return n;
}

// The Win32 codes of this layer in the errno they stand for.
int AsErrno(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
      return ENOMEM;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case WSAETIMEDOUT:
      return ETIMEDOUT;
    default:
      // Codes not listed are taken to be errno values already.
      return static_cast<int>(code);
  }
}

}  // namespace

DWORD GetModuleFileNameW(HMODULE module, LPWSTR out, DWORD size) {
  if (module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  char path[PATH_MAX];
  // readlink adds no terminator, so the returned length bounds the text.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  return CopySystemText(Utf8ToWide(std::string_view(path, static_cast<size_t>(length))), out, size);
}

DWORD FormatMessageW(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPWSTR out, DWORD size, void*) {
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (messageId == ERROR_SUCCESS) return CopySystemText(L"操作成功完成。\r\n", out, size);
  char buffer[256];
  // This form of strerror_r may return a fixed string and leave buffer untouched, so only the
  // returned pointer is used.
  const char* text = strerror_r(AsErrno(messageId), buffer, sizeof buffer);
  const std::wstring message = Utf8ToWide(text) + L"\r\n";
  // A message that does not fit with its terminator is refused here, not cut.
  if (!out || message.size() >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  return CopySystemText(message, out, size);
}
