#pragma once
// A {context, member function} pair that a control stores and calls on click or change.
// The argument list is the delegate's type: UIDelegate<> for none, UIDelegate<int, std::wstring>
// for (id, text), and so on; texts are passed by value, so the callee gets its own copies.
#include <functional>
#include <string>

template <class... Args>
class UIDelegate {
 public:
  UIDelegate() = default;
  template <class C>
  UIDelegate(C* context, void (C::*function)(Args...))
      : m_context(context),
        m_call(function ? std::function<void(Args...)>(
                              [context, function](Args... args) { (context->*function)(std::move(args)...); })
                        : std::function<void(Args...)>()) {}

  // Unbound when both the context and the function are null.
  bool IsBound() const { return m_context != nullptr || static_cast<bool>(m_call); }
  // Invoking an unbound delegate is a caller error; controls test IsBound first.
  void Invoke(Args... args) const { m_call(std::move(args)...); }

  void InvokeIdText(int id,
                    std::wstring text) const requires std::is_same_v<UIDelegate, UIDelegate<int, std::wstring>> {
    Invoke(id, std::move(text));
  }
  void InvokeIdTwoTexts(int id, std::wstring a, std::wstring b)
      const requires std::is_same_v<UIDelegate, UIDelegate<int, std::wstring, std::wstring>> {
    Invoke(id, std::move(a), std::move(b));
  }
  void InvokeIdIntText(int id, int value, std::wstring text)
      const requires std::is_same_v<UIDelegate, UIDelegate<int, int, std::wstring>> {
    Invoke(id, value, std::move(text));
  }
  void InvokeIdThreeTexts(int id, std::wstring a, std::wstring b, std::wstring c)
      const requires std::is_same_v<UIDelegate, UIDelegate<int, std::wstring, std::wstring, std::wstring>> {
    Invoke(id, std::move(a), std::move(b), std::move(c));
  }

 private:
  const void* m_context = nullptr;
  std::function<void(Args...)> m_call;
};
