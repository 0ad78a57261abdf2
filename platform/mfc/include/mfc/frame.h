// CFrameWnd: a top-level frame. Frames live on the heap and go with their window: the default
// PostNcDestroy deletes the object. Closing the application's main frame ends the message loop.
#pragma once

#include <mfc/wnd.h>

class CFrameWnd : public CWnd {
 public:
  CFrameWnd() = default;
  static const CRect rectDefault;  // CW_USEDEFAULT in every field

  using CWnd::Create;
  virtual BOOL Create(LPCWSTR className, LPCWSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
                      const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCWSTR menuName = nullptr,
                      DWORD exStyle = 0, void* context = nullptr);

 protected:
  void PostNcDestroy() override;
  afx_msg void OnClose();

  DECLARE_MESSAGE_MAP()
};
