#pragma once
#include <string>

// A message box with no owner and an OK button.
void ShowAlertBox(const std::wstring& text, const std::wstring& caption);
