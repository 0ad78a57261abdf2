// The combo box: its face or edit, the arrow, and opening its list below or above it.
#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/combo_box.h>
#include <ui/skin.h>

namespace {

constexpr int kFaceId = 4888, kEditId = 4889;
constexpr int kArrowWidth = 18;
constexpr unsigned kEditBorder = 0xff9ba7b7;

}  // namespace

UICombox::UICombox(const UIRefPtr<UIView>& parent, int id, bool readOnly, Gdiplus::Image* arrow,
                   const std::wstring& text, bool notify, int x, int y, int w, int h)
    : UIView(parent, id, x, y, w, h), m_arrow(arrow), m_notify(notify), m_text(text), m_readOnly(readOnly) {
  if (readOnly) {
    // Normal, hover, pressed, disabled: the face changes only while pressed.
    m_face = Add<UIComboxButton>(
        kFaceId, 0, 0, LoadSkinImageStates(L"btn26px_n.png", L"btn26px_n.png", L"btn26px_h.png", L"btn26px_n.png"));
    m_face->SetFontSize(12);
    m_face->SetText(text);
    m_face->SetPressDelegate(UIDelegate<>(this, &UICombox::DropDown));
  } else {
    m_edit = Add<UIEditEx>(kEditId, 0, 0, 76, 24);
    m_edit->SetBorder(true);
    m_edit->SetBorderColor(kEditBorder);
    m_edit->SetCornerSize(0);
    m_edit->SetText(text);
  }
  m_list = new ComboxMenu();
  m_list->SetSelectionDelegate(UIDelegate<int, std::wstring>(this, &UICombox::OnMenuSelect));
}

UICombox::~UICombox() { DestroyList(); }

// The list goes with the combo: its delegate is unbound and its window destroyed, so no late
// click or timer reaches a freed combo.
void UICombox::DestroyList() {
  UIRefPtr<ComboxMenu> list = std::move(m_list);
  if (!list) return;
  list->SetSelectionDelegate({});
  if (list->m_hWnd) ::DestroyWindow(list->m_hWnd);
  list->Destroy();
}

void UICombox::Destroy() {
  DestroyList();
  UIView::Destroy();
  m_face.Reset();
  m_edit.Reset();
}

void UICombox::SetText(const std::wstring& text) {
  m_text = text;
  if (m_face) m_face->SetText(text);
  if (m_edit) m_edit->SetText(text);
  Invalidate();
}

std::wstring UICombox::GetText() {
  if (m_face) m_text = m_face->GetText();
  if (m_edit) m_text = m_edit->GetText();
  return m_text;
}

void UICombox::DropDown() {
  if (!m_list) return;
  const UIRect r = GetScreenRect();
  const int listHeight = m_list->GetVisibleRows() * m_list->GetItemHeight();
  if (m_direction == 1)
    m_list->Show(r.x, r.y + r.height, r.x, r.y, r.width, r.height);
  else  // the keep-open area is the list and the combo below it
    m_list->Show(r.x, r.y - listHeight, r.x, r.y - listHeight, r.width, r.height);
  m_list->UpdateScrollRange();
  m_dropped = true;
}

void UICombox::OnMenuSelect(int value, std::wstring text) {
  if (!m_list) return;
  SetText(text);
  if (m_notify && m_change.IsBound()) m_change.Invoke(value);
}

// A read-only combo's face is the whole combo, with the arrow drawn on its right end over it (the
// face is painted after the combo); an editable combo's arrow stands beside its edit.
void UICombox::OnPaint(UICanvas& canvas) {
  const int w = GetWidth(), h = GetHeight();
  if (m_face) m_face->SetAnchors(0, 0, -1, -1, w, h);
  if (m_edit) m_edit->SetAnchors(0, 0, -1, -1, w - kArrowWidth, h);
  canvas.FillRect(m_background, 0, 0, w, h);
  if (!m_arrow || m_readOnly) return;
  const int iw = static_cast<int>(m_arrow->GetWidth()), ih = static_cast<int>(m_arrow->GetHeight());
  canvas.DrawImage(w - kArrowWidth, 0, iw, ih + 2, 0, 0, iw, ih, m_arrow);
}

void UICombox::OnPostPaint(UICanvas& canvas) {
  if (!m_arrow || !m_readOnly) return;
  const int iw = static_cast<int>(m_arrow->GetWidth()), ih = static_cast<int>(m_arrow->GetHeight());
  canvas.DrawImage(GetWidth() - kArrowWidth + (kArrowWidth - iw) / 2, (GetHeight() - ih) / 2, iw, ih, 0, 0, iw, ih,
                   m_arrow);
}

void UICombox::OnLButtonDown(int, int) {
  DropDown();
  m_pressed = true;
  Invalidate();
}

void UICombox::OnLButtonUp(int, int) { m_pressed = false; }
