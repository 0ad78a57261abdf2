// Key symbols the display reports become the virtual keys a US or Chinese PC keyboard gives.
#include "virtual_key.h"

#include <gtest/gtest.h>
#include <win/input.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// One row of the table: a symbol and the virtual key expected for it, where 0 means that the
// symbol has none.
struct KeyCase {
  KeySym symbol;
  UINT vk;
};

// Symbols that share a key share its code, so both the period and the greater-than sign give
// VK_OEM_PERIOD. Modifiers lose their side: XK_Shift_R gives plain VK_SHIFT. Keypad symbols
// already reflect Num Lock, so the mapping needs no state: XK_KP_7 gives VK_NUMPAD0 + 7, while
// XK_KP_End gives VK_END.
TEST(VirtualKey, EveryKeyOfAPcKeyboardHasItsCode) {
  // Letters and digits use their upper-case ASCII code as virtual key. Function keys are numbered
  // consecutively, so F12 is VK_F1 + 11 and F24 is VK_F1 + 23.
  const KeyCase cases[] = {
      {XK_a, 'A'},
      {XK_Z, 'Z'},
      {XK_0, '0'},
      {XK_9, '9'},
      {XK_exclam, '1'},  // shifted digits keep the digit's key
      {XK_parenright, '0'},
      {XK_at, '2'},
      {XK_period, VK_OEM_PERIOD},
      {XK_greater, VK_OEM_PERIOD},
      {XK_comma, VK_OEM_COMMA},
      {XK_less, VK_OEM_COMMA},
      {XK_minus, VK_OEM_MINUS},
      {XK_underscore, VK_OEM_MINUS},
      {XK_equal, VK_OEM_PLUS},
      {XK_plus, VK_OEM_PLUS},
      {XK_semicolon, VK_OEM_1},
      {XK_colon, VK_OEM_1},
      {XK_slash, VK_OEM_2},
      {XK_question, VK_OEM_2},
      {XK_grave, VK_OEM_3},
      {XK_asciitilde, VK_OEM_3},
      {XK_bracketleft, VK_OEM_4},
      {XK_backslash, VK_OEM_5},
      {XK_bar, VK_OEM_5},
      {XK_bracketright, VK_OEM_6},
      {XK_apostrophe, VK_OEM_7},
      {XK_quotedbl, VK_OEM_7},
      {XK_KP_0, VK_NUMPAD0},
      {XK_KP_7, VK_NUMPAD0 + 7},
      {XK_KP_9, VK_NUMPAD0 + 9},
      {XK_KP_Decimal, VK_DECIMAL},
      {XK_KP_Add, VK_ADD},
      {XK_KP_Subtract, VK_SUBTRACT},
      {XK_KP_Multiply, VK_MULTIPLY},
      {XK_KP_Divide, VK_DIVIDE},
      {XK_KP_Enter, VK_RETURN},
      {XK_KP_End, VK_END},  // Num Lock off
      {XK_KP_Delete, VK_DELETE},
      {XK_KP_Left, VK_LEFT},
      {XK_KP_Begin, VK_CLEAR},
      {XK_ISO_Left_Tab, VK_TAB},  // Shift+Tab
      {XK_Tab, VK_TAB},
      {XK_Return, VK_RETURN},
      {XK_BackSpace, VK_BACK},
      {XK_Escape, VK_ESCAPE},
      {XK_space, VK_SPACE},
      {XK_Delete, VK_DELETE},
      {XK_Insert, VK_INSERT},
      {XK_Home, VK_HOME},
      {XK_End, VK_END},
      {XK_Prior, VK_PRIOR},
      {XK_Next, VK_NEXT},
      {XK_Left, VK_LEFT},
      {XK_Up, VK_UP},
      {XK_Right, VK_RIGHT},
      {XK_Down, VK_DOWN},
      {XK_Shift_R, VK_SHIFT},
      {XK_Control_L, VK_CONTROL},
      {XK_Alt_L, VK_MENU},
      {XK_Caps_Lock, VK_CAPITAL},
      {XK_Num_Lock, VK_NUMLOCK},
      {XK_Scroll_Lock, VK_SCROLL},
      {XK_Pause, VK_PAUSE},
      {XK_Print, VK_SNAPSHOT},
      {XK_Super_L, VK_LWIN},
      {XK_Menu, VK_APPS},
      {XK_F1, VK_F1},
      {XK_F12, VK_F1 + 11},
      {XK_F24, VK_F1 + 23},
      {XK_Multi_key, 0},
      {XK_Mode_switch, 0},
  };
  // All rows share one expectation, so the symbol's name is added to tell which row failed. The
  // cast narrows KeySym, an unsigned long, and loses nothing for the symbols listed here.
  for (const KeyCase& c : cases)
    EXPECT_EQ(win::detail::VirtualKeyOfSymbol(static_cast<unsigned>(c.symbol)), c.vk) << XKeysymToString(c.symbol);
}

}  // namespace
