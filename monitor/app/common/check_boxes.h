// The console's check box: the logon pictures, a caption through the language table, 12 pixels.
#pragma once

#include <ui/check_box.h>

UIRefPtr<UICheck2> MakeConsoleCheck(UIView* parent, int id, const wchar_t* text);
