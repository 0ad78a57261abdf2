// The process-wide state of the window layer: windows, classes, per-thread queues and input.
// One lock guards it; window procedures and the display are always called without it.
#pragma once

#include "gdi_objects.h"
#include "region.h"

#include <win/display.h>
#include <win/message_loop.h>
#include <win/window.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace win::detail {

using win::Image;
using win::MouseButton;

struct WindowClass {
  std::wstring name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HICON iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

struct ThreadQueue;

struct Window {
  HWND hwnd = nullptr;
  DWORD thread = 0;
  std::shared_ptr<ThreadQueue> queue;  // null for the desktop window
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  std::wstring title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};            // top-level: screen coordinates; child: the parent's client coordinates
  HWND parent = nullptr;  // child windows only
  HWND owner = nullptr;
  std::vector<HWND> children;  // front first
  HMENU id = nullptr;
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  std::unordered_map<std::wstring, HANDLE> props;  // SetPropW, by name
  bool maximized = false;
  bool minimized = false;
  RECT restoreRect{};
  bool destroying = false;
  Region invalid;
  bool erase = false;
  std::shared_ptr<BitmapObject> surface;
  Image presented;  // kept between presents: a present changes only its own part
  uint64_t presentCount = 0;
  bool hasShape = false;
  Region shape;  // window coordinates
  HICON icons[2]{};
  std::wstring imeResult;

  bool Visible() const { return (style & WS_VISIBLE) != 0; }
  bool Layered() const { return (exStyle & WS_EX_LAYERED) != 0; }
  int Width() const { return rect.right - rect.left; }
  int Height() const { return rect.bottom - rect.top; }
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT period;
  ULONGLONG due;
  TIMERPROC proc;
};

struct SentMessage {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  std::shared_ptr<ThreadQueue> sender;
};

enum class RawKind {
  MouseMove,
  ButtonDown,
  ButtonUp,
  Wheel,
  KeyDown,
  KeyUp,
  Char,
  ImeResult,
  Activate,
  Deactivate,
  Moved
};

// Input as the display delivers it, before hit testing, capture and focus turn it into messages.
struct RawInput {
  RawKind kind = RawKind::MouseMove;
  HWND window = nullptr;  // the top-level window the display reported
  POINT pt{};             // screen
  MouseButton button = MouseButton::Left;
  int delta = 0;
  UINT vk = 0;
  std::wstring text;
  int heldButtons = -1;  // pointer moves from a display: bit 0 left, 1 right, 2 middle
  // When the display handed the input over (GetTickCount): a busy window thread cooks it later,
  // and a double click is judged by when the presses happened, not by when they were cooked.
  DWORD time = 0;
};

struct ThreadQueue {
  DWORD threadId = 0;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<MSG> cooked;  // messages made from input, ahead of everything
  std::deque<MSG> posted;
  std::deque<MSG> background;  // posted work that lets input, paint and timers go first
  std::deque<RawInput> input;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  bool alive = true;
  DWORD lastMessageTime = 0;
  UINT_PTR nextTimerId = 0x7F00;
};

struct InputState {
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HWND trackLeave = nullptr;
  HWND grab = nullptr;  // the top-level window that took a button press, until all are up
  int buttonsDown = 0;
  HWND moving = nullptr;  // a caption drag done by this layer (headless)
  POINT moveStart{};
  RECT moveRect{};
  POINT cursor{};
  BYTE keys[256]{};
  HCURSOR cursorShape = nullptr;
  HWND lastClickWindow = nullptr;
  UINT lastClickMessage = 0;
  DWORD lastClickTime = 0;
  POINT lastClickPoint{};
};

struct State {
  std::mutex lock;
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> zorder;                                                // top-level windows, front first
  std::unordered_map<std::wstring, std::shared_ptr<WindowClass>> classes;  // by lower-case name
  std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
  uintptr_t nextHandle = 0x10010;
  InputState input;
};

State& S();

// Lookups (take the lock themselves).
std::shared_ptr<Window> LookupWindow(HWND hwnd);  // null once the window is gone
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);
HWND RootOf(HWND hwnd);  // the top-level window that contains it
RECT ScreenRectOf(HWND hwnd);

// Queue operations.
void Wake(ThreadQueue& q);
void PushCooked(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PushRawInput(const std::shared_ptr<ThreadQueue>& q, RawInput input);
void KillWindowTimers(HWND hwnd);
// Turns one input event into messages on the current thread (hit tests, capture, focus).
void CookInput(const RawInput& input);

// Geometry and z-order (lock held by the caller).
void RaiseLocked(State& s, HWND hwnd, HWND insertAfter);
void RemoveFromZOrderLocked(State& s, HWND hwnd);

// Presentation.
void EnsureSurfaceLocked(Window& w);

// Focus and activation changes that send messages.
void DropFocusAndActivation(HWND hwnd);

// A SetWindowPos flag of this layer alone: the display reported the window at this place, so it
// is not asked to move it there.
constexpr UINT kSwpReportedByDisplay = 0x80000000u;

std::wstring LowerCase(const std::wstring& text);

}  // namespace win::detail
