// A second start of a program brings the first instance's window to the front. Window handles are
// process-local, so the handle a program keeps in its named mapping means nothing to another
// process: the first instance also listens on a doorbell of the same name (a UNIX datagram
// socket beside the named mutexes and mappings), and a second start rings it. The listener posts
// RaiseWindowMessage() to the window, which DefWindowProcW answers on the window's own thread by
// showing it normally, bringing it to the front and giving it the focus.
#pragma once

#include <memory>

#include <win/types.h>

namespace win {

// The registered message "tolvane_raise_window".
UINT RaiseWindowMessage();

class WindowRaiser {
 public:
  WindowRaiser();
  ~WindowRaiser();
  WindowRaiser(const WindowRaiser&) = delete;
  WindowRaiser& operator=(const WindowRaiser&) = delete;

  // Listens under the name for the window; false when another process listens already or the
  // doorbell cannot be made. A later Start moves the doorbell to the new window.
  bool Start(LPCWSTR name, HWND hwnd);
  // Stops listening and waits for the listener thread; the doorbell goes with it.
  void Stop();

 private:
  struct Listener;
  std::unique_ptr<Listener> m_listener;
};

// The first instance's named mapping, holding its window handle as a 32-bit number, with the
// doorbell of the same name that a second start rings.
class InstanceShareFile {
 public:
  InstanceShareFile() = default;
  ~InstanceShareFile() { Close(); }
  InstanceShareFile(const InstanceShareFile&) = delete;
  InstanceShareFile& operator=(const InstanceShareFile&) = delete;

  // Makes the mapping of the size and writes the window's handle; with a window, also starts its
  // doorbell. False when any step fails.
  bool Open(LPCWSTR name, DWORD size, HWND hwnd);
  void Close();

 private:
  HANDLE m_mapping = nullptr;
  void* m_view = nullptr;
  WindowRaiser m_raiser;
};

// Rings the doorbell of the name; true when a listener took the request.
bool RequestRaise(LPCWSTR name);

}  // namespace win
