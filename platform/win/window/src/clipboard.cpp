// The clipboard. Text put here also goes to the display's clipboard; text read here comes from
// the display's clipboard when another program owns it.
#include "display_backend.h"

#include <win/clipboard.h>
#include <win/thread.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

using namespace win::detail;

namespace {

// Holds the process's clipboard as one global memory block per format, opened by one thread at a
// time and guarded by its own lock. A writer opens it, usually empties it, sets data and closes
// it; Unicode text that is set is also sent to the display. Before Unicode text is read or asked
// about, the display's text is fetched, and if it differs it replaces the whole content.
struct Clipboard {
  std::mutex lock;
  bool open = false;
  DWORD openThread = 0;
  HWND owner = nullptr;
  std::map<UINT, HGLOBAL> data;
};

// Never freed, so calls made while static objects are being destroyed still find it.
Clipboard& TheClipboard() {
  static Clipboard* c = new Clipboard;
  return *c;
}

bool OpenedHere(Clipboard& c) { return c.open && c.openThread == GetCurrentThreadId(); }

// Ends the life of every handle GetClipboardData has given out, as those are the stored blocks
// themselves.
void Clear(Clipboard& c) {
  for (auto& [format, block] : c.data) GlobalFree(block);
  c.data.clear();
}

HGLOBAL TextBlock(const std::wstring& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(block);
  return block;
}

// The length is capped by the block's size, so text without a terminator stops at the block's end.
std::wstring BlockText(HGLOBAL block) {
  const auto* chars = static_cast<const wchar_t*>(GlobalLock(block));
  if (!chars) return {};
  return std::wstring(chars, wcsnlen(chars, GlobalSize(block) / sizeof(wchar_t)));
}

// Takes in the display's text when this process does not own the clipboard's content.
void RefreshFromDisplay(Clipboard& c) {
  std::wstring text;
  if (!TheDisplay().GetClipboardText(&text)) return;
  auto it = c.data.find(CF_UNICODETEXT);
  // Equal text leaves the blocks alone: handles already given out stay valid, and other formats
  // stored beside the text survive.
  if (it != c.data.end() && BlockText(it->second) == text) return;
  Clear(c);
  c.data[CF_UNICODETEXT] = TextBlock(text);
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  // The owning thread may open again, which replaces the owner window. Opens are not counted, so
  // one CloseClipboard ends them all.
  if (c.open && c.openThread != GetCurrentThreadId()) return FALSE;
  c.open = true;
  c.openThread = GetCurrentThreadId();
  c.owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  if (!OpenedHere(c)) return FALSE;
  c.open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  if (!OpenedHere(c)) return FALSE;
  Clear(c);
  return TRUE;
}

// On success the clipboard owns the block and frees it when it is replaced or cleared; on a null
// return it stays the caller's.
HANDLE SetClipboardData(UINT format, HANDLE data) {
  Clipboard& c = TheClipboard();
  std::wstring text;
  {
    std::lock_guard<std::mutex> hold(c.lock);
    if (!OpenedHere(c) || !data) return nullptr;
    auto it = c.data.find(format);
    // Setting the same handle again must not free it, since it is stored again on the next line.
    if (it != c.data.end() && it->second != data) GlobalFree(it->second);
    c.data[format] = data;
    if (format != CF_UNICODETEXT) return data;
    text = BlockText(data);
  }
  TheDisplay().SetClipboardText(text);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  if (!OpenedHere(c)) return nullptr;
  if (format == CF_UNICODETEXT) RefreshFromDisplay(c);
  auto it = c.data.find(format);
  return it == c.data.end() ? nullptr : it->second;
}

// Works without opening the clipboard. Asking for Unicode text may itself replace the stored
// content.
BOOL IsClipboardFormatAvailable(UINT format) {
  Clipboard& c = TheClipboard();
  std::lock_guard<std::mutex> hold(c.lock);
  if (format == CF_UNICODETEXT) RefreshFromDisplay(c);
  return c.data.count(format) ? TRUE : FALSE;
}
