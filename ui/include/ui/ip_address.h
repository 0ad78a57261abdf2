#pragma once
// The IPv4 address control of the logon dialog: four number fields of up to three digits with
// dots between them. The fields pass the focus on at their edges, on the dot key and when a full
// field is typed on; a whole address pasted into any field fills all four.
#include <map>
#include <string>
#include <vector>

#include <ui/edit.h>
#include <ui/label.h>

// The parts of a dotted address, each in its decimal form, up to the first part that is empty,
// not one to three digits or above 255; callers look at how many came out.
std::vector<std::wstring> SplitAddress(const std::wstring& text);

class UIIPEdit : public UILineEdit {
 public:
  UIIPEdit(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);

  // The other fields of the control by their index, and this field's own index.
  void AddPeer(int index, const UIRefPtr<UIIPEdit>& field, int ownIndex);
  int GetOwnIndex() const { return m_ownIndex; }
  // Refuses anything but one to three digits of a value up to 255 while digits only is set.
  void SetText(const std::wstring& text);
  void SetDigitsOnly(bool on) { m_digitsOnly = on; }
  // One part pasted goes into this field, four parts into all four; anything else is refused.
  void Paste() override;

  void Destroy() override;
  void OnLButtonDown(int x, int y) override;
  void OnKeyDown(UINT key) override;
  void OnImeChar(const std::wstring& text) override;

 protected:
  bool IsCtrlHeld() const override;

 private:
  bool AcceptsDigits(const std::wstring& text) const;
  UIIPEdit* Peer(int index) const;
  // Leaves this field for the neighbour, with this field's selection cleared.
  void MoveTo(UIIPEdit* neighbour);

  bool m_digitsOnly = true;
  int m_ownIndex = 10;
  std::map<int, UIRefPtr<UIIPEdit>> m_peers;
};

class UIIPAdressCtrl : public UIView {
 public:
  UIIPAdressCtrl(const UIRefPtr<UIView>& parent, int id, int x, int y, int width, int height);

  // Four parts fill the fields; anything else changes nothing.
  void SetAddress(const std::wstring& text);
  // The four field texts joined with dots.
  std::wstring GetAddress();
  UIIPEdit* GetField(int index) const { return m_fields[static_cast<size_t>(index - 1)].get(); }

  void SetBorderColor(unsigned color) { Change(m_borderColor, color); }
  void SetDotColor(unsigned color) { Change(m_dotColor, color); }
  // A rounded frame when the corner size is above 0.
  void SetRounded(bool rounded, float cornerSize);

  void Destroy() override;
  void SetFocus() override;
  void OnPaint(UICanvas& canvas) override;

 private:
  void MakeDots();

  std::wstring m_address;
  unsigned m_borderColor = 0xff000000;
  unsigned m_dotColor = 0xff0f0f0f;
  float m_cornerSize = 0;
  bool m_rounded = false;
  std::vector<UIRefPtr<UIIPEdit>> m_fields;
  std::vector<UIRefPtr<UILable>> m_dots;
};
