/*
 * Checks that a named pointer set on a window can be read and removed, and that it vanishes when
 * the window is destroyed.
 */
#include <win/window.h>

#include <gtest/gtest.h>

namespace {

LRESULT Plain(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

TEST(WindowProps, NamedValuesStayWithTheirWindowAndGoWithIt) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = &Plain;
  cls.lpszClassName = L"PropsTestClass";
  RegisterClassW(&cls);
  HWND hwnd = CreateWindowExW(0, L"PropsTestClass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  int object = 0;
  EXPECT_EQ(GetPropW(hwnd, L"ZeltaClassPtr"), nullptr);
  ASSERT_TRUE(SetPropW(hwnd, L"ZeltaClassPtr", &object));
  EXPECT_EQ(GetPropW(hwnd, L"ZeltaClassPtr"), &object);
  // Names are matched by case here, so the lower-case spelling finds nothing.
  EXPECT_EQ(GetPropW(hwnd, L"zeltaclassptr"), nullptr);
  EXPECT_EQ(RemovePropW(hwnd, L"ZeltaClassPtr"), &object);
  EXPECT_EQ(GetPropW(hwnd, L"ZeltaClassPtr"), nullptr);
  // Set again, so that the destruction and not RemovePropW has to clear it.
  SetPropW(hwnd, L"ZeltaClassPtr", &object);
  DestroyWindow(hwnd);
  EXPECT_EQ(GetPropW(hwnd, L"ZeltaClassPtr"), nullptr);
  EXPECT_FALSE(SetPropW(hwnd, L"ZeltaClassPtr", &object));
}

}  // namespace
