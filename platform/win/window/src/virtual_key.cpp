// X key symbols to virtual-key codes.
#include "virtual_key.h"

#include <win/input.h>

#include <gdk/gdkkeysyms.h>

#include <utility>

namespace {

// Symbols with a code of their own, a shifted symbol beside its unshifted one.
constexpr std::pair<unsigned, UINT> kNamed[] = {
    {GDK_KEY_BackSpace, VK_BACK},
    {GDK_KEY_Tab, VK_TAB},
    {GDK_KEY_ISO_Left_Tab, VK_TAB},
    {GDK_KEY_Clear, VK_CLEAR},
    {GDK_KEY_Return, VK_RETURN},
    {GDK_KEY_Shift_L, VK_SHIFT},
    {GDK_KEY_Shift_R, VK_SHIFT},
    {GDK_KEY_Control_L, VK_CONTROL},
    {GDK_KEY_Control_R, VK_CONTROL},
    {GDK_KEY_Alt_L, VK_MENU},
    {GDK_KEY_Alt_R, VK_MENU},
    {GDK_KEY_Pause, VK_PAUSE},
    {GDK_KEY_Caps_Lock, VK_CAPITAL},
    {GDK_KEY_Escape, VK_ESCAPE},
    {GDK_KEY_space, VK_SPACE},
    {GDK_KEY_Page_Up, VK_PRIOR},
    {GDK_KEY_Page_Down, VK_NEXT},
    {GDK_KEY_End, VK_END},
    {GDK_KEY_Home, VK_HOME},
    {GDK_KEY_Left, VK_LEFT},
    {GDK_KEY_Up, VK_UP},
    {GDK_KEY_Right, VK_RIGHT},
    {GDK_KEY_Down, VK_DOWN},
    {GDK_KEY_Print, VK_SNAPSHOT},
    {GDK_KEY_Insert, VK_INSERT},
    {GDK_KEY_Delete, VK_DELETE},
    {GDK_KEY_Super_L, VK_LWIN},
    {GDK_KEY_Super_R, VK_RWIN},
    {GDK_KEY_Menu, VK_APPS},
    {GDK_KEY_Num_Lock, VK_NUMLOCK},
    {GDK_KEY_Scroll_Lock, VK_SCROLL},
    // The digit row, shifted.
    {GDK_KEY_parenright, '0'},
    {GDK_KEY_exclam, '1'},
    {GDK_KEY_at, '2'},
    {GDK_KEY_numbersign, '3'},
    {GDK_KEY_dollar, '4'},
    {GDK_KEY_percent, '5'},
    {GDK_KEY_asciicircum, '6'},
    {GDK_KEY_ampersand, '7'},
    {GDK_KEY_asterisk, '8'},
    {GDK_KEY_parenleft, '9'},
    // Punctuation keys.
    {GDK_KEY_semicolon, VK_OEM_1},
    {GDK_KEY_colon, VK_OEM_1},
    {GDK_KEY_equal, VK_OEM_PLUS},
    {GDK_KEY_plus, VK_OEM_PLUS},
    {GDK_KEY_comma, VK_OEM_COMMA},
    {GDK_KEY_less, VK_OEM_COMMA},
    {GDK_KEY_minus, VK_OEM_MINUS},
    {GDK_KEY_underscore, VK_OEM_MINUS},
    {GDK_KEY_period, VK_OEM_PERIOD},
    {GDK_KEY_greater, VK_OEM_PERIOD},
    {GDK_KEY_slash, VK_OEM_2},
    {GDK_KEY_question, VK_OEM_2},
    {GDK_KEY_grave, VK_OEM_3},
    {GDK_KEY_asciitilde, VK_OEM_3},
    {GDK_KEY_bracketleft, VK_OEM_4},
    {GDK_KEY_braceleft, VK_OEM_4},
    {GDK_KEY_backslash, VK_OEM_5},
    {GDK_KEY_bar, VK_OEM_5},
    {GDK_KEY_bracketright, VK_OEM_6},
    {GDK_KEY_braceright, VK_OEM_6},
    {GDK_KEY_apostrophe, VK_OEM_7},
    {GDK_KEY_quotedbl, VK_OEM_7},
    // The keypad: Num Lock on gives the digits and the decimal point, off the keys printed below them.
    {GDK_KEY_KP_Multiply, VK_MULTIPLY},
    {GDK_KEY_KP_Add, VK_ADD},
    {GDK_KEY_KP_Separator, VK_SEPARATOR},
    {GDK_KEY_KP_Subtract, VK_SUBTRACT},
    {GDK_KEY_KP_Decimal, VK_DECIMAL},
    {GDK_KEY_KP_Divide, VK_DIVIDE},
    {GDK_KEY_KP_Enter, VK_RETURN},
    {GDK_KEY_KP_Space, VK_SPACE},
    {GDK_KEY_KP_Tab, VK_TAB},
    {GDK_KEY_KP_Home, VK_HOME},
    {GDK_KEY_KP_Left, VK_LEFT},
    {GDK_KEY_KP_Up, VK_UP},
    {GDK_KEY_KP_Right, VK_RIGHT},
    {GDK_KEY_KP_Down, VK_DOWN},
    {GDK_KEY_KP_Page_Up, VK_PRIOR},
    {GDK_KEY_KP_Page_Down, VK_NEXT},
    {GDK_KEY_KP_End, VK_END},
    {GDK_KEY_KP_Begin, VK_CLEAR},
    {GDK_KEY_KP_Insert, VK_INSERT},
    {GDK_KEY_KP_Delete, VK_DELETE},
};

}  // namespace

namespace win::detail {

// Runs of symbols that are consecutive on both sides are mapped by their offset from the first;
// everything else goes through kNamed. The runs and the table share no symbol, so the order of the
// tests does not affect the result. Several symbols can give one code, as both Shift keys do, so
// the mapping cannot be reversed.
UINT VirtualKeyOfSymbol(unsigned symbol) {
  // Letter codes are the capital ASCII letters, so both cases give the same code: c is offset 2
  // and becomes 'C'. Whether Shift was down is lost here.
  if (symbol >= GDK_KEY_a && symbol <= GDK_KEY_z) return 'A' + (symbol - GDK_KEY_a);
  // Capitals need their own test because they form a separate run of symbols.
  if (symbol >= GDK_KEY_A && symbol <= GDK_KEY_Z) return 'A' + (symbol - GDK_KEY_A);
  // The digit codes are the ASCII digits, so 7 gives '7'. The shifted symbols of that row are
  // scattered and sit in the table, where the ampersand also gives '7'.
  if (symbol >= GDK_KEY_0 && symbol <= GDK_KEY_9) return '0' + (symbol - GDK_KEY_0);
  // Keypad digits keep codes apart from the digit row: keypad 5 gives VK_NUMPAD0 + 5, not '5'.
  if (symbol >= GDK_KEY_KP_0 && symbol <= GDK_KEY_KP_9) return VK_NUMPAD0 + (symbol - GDK_KEY_KP_0);
  // F5 is offset 4 and gives VK_F1 + 4. The run stops at F24, the last function key with a
  // virtual-key code; higher ones fall through to 0.
  if (symbol >= GDK_KEY_F1 && symbol <= GDK_KEY_F24) return VK_F1 + (symbol - GDK_KEY_F1);
  // A plain scan is enough for a table this short, and as no symbol is listed twice, its order is
  // free.
  for (const auto& [named, vk] : kNamed)
    if (named == symbol) return vk;
  // Symbols outside the runs and the table, such as accented letters, end here.
  return 0;
}

}  // namespace win::detail
