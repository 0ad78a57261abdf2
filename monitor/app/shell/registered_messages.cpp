/*
 * Registers each name with the system, which gives the same number for the same name to every
 * later caller, so the results are not kept.
 */
#include "shell/registered_messages.h"

#include <win/message_loop.h>

#include <initializer_list>

void RegisterConsoleMessages() {
  for (const wchar_t* name : {L"qlv_topmenu_message", L"qlv_topfind_message", L"qlv_gametab_message",
                              L"qlv_gameclick_message", L"_pkg_tray_message", L"_pkg_exec_start_param",
                              L"_pkg_refresh_data", L"_nulldlg_refresh_data", L"qlv_scroll_message", L"TaskbarCreated"})
    RegisterWindowMessageW(name);
}
