// The standard cursors; the display shows the current one over its windows.
#include "display_backend.h"
#include "window_state.h"

#include <utility>
#include <win/input.h>

using namespace win::detail;

namespace {

// Maps the standard cursor ids to the shapes a display can draw. A cursor handle is simply its id
// cast to a handle, so LoadCursorW allocates nothing; SetCursor stores the handle in the shared
// input state and turns it back into a shape for the display.
struct Known {
  uintptr_t id;
  CursorShape shape;
};

constexpr Known kCursors[] = {
    {32512, CursorShape::Arrow},  {32513, CursorShape::IBeam},    {32514, CursorShape::Wait},
    {32515, CursorShape::Cross},  {32642, CursorShape::SizeNWSE}, {32643, CursorShape::SizeNESW},
    {32644, CursorShape::SizeWE}, {32645, CursorShape::SizeNS},   {32646, CursorShape::SizeAll},
    {32648, CursorShape::No},     {32649, CursorShape::Hand},
};

}  // namespace

// The name is taken as a number, not read as text: 32513 gives a handle of the same value, and an
// id outside the table gives null.
HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(name);
  for (const Known& k : kCursors)
    if (k.id == id) return reinterpret_cast<HCURSOR>(id);
  return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    old = std::exchange(S().input.cursorShape, cursor);
  }
  if (old != cursor) {
    // A null or unknown handle shows as the arrow.
    CursorShape shape = CursorShape::Arrow;
    for (const Known& k : kCursors)
      if (reinterpret_cast<HCURSOR>(k.id) == cursor) shape = k.shape;
    TheDisplay().CursorChanged(nullptr, shape);
  }
  return old;
}

HCURSOR GetCursor() {
  std::lock_guard<std::mutex> hold(S().lock);
  return S().input.cursorShape;
}
