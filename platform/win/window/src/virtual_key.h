// The virtual-key code of a key the display reports by its X key symbol.
#pragma once

#include <win/types.h>

namespace win::detail {

// Keys are told apart by where they sit on a US (and Chinese) keyboard, as the system does: a
// shifted symbol gives the code of its unshifted key; keypad keys follow Num Lock. 0: no code.
UINT VirtualKeyOfSymbol(unsigned symbol);

}  // namespace win::detail
