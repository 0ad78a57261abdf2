#pragma once
// The reference count every toolkit object shares, and the pointer that holds one reference.
#include <utility>

class ReferenceObj {
 public:
  ReferenceObj() = default;
  ReferenceObj(const ReferenceObj&) = delete;
  ReferenceObj& operator=(const ReferenceObj&) = delete;
  virtual ~ReferenceObj() = default;
  // Both answer the new count; Release answers 0 once it has deleted the object.
  virtual int Retain();
  virtual int Release();
  // The tear-down hook that the last Release runs before deleting.
  virtual void Destroy() {}
  int GetRefCount() const { return m_count; }

 protected:
  // For objects that start life holding references of their own.
  void SetRefCount(int count) { m_count = count; }

 private:
  int m_count = 0;
  // Set while the last Release tears the object down: references dropped during the tear-down
  // (a child leaving its parent's list, say) only count down, so the object is deleted once.
  bool m_tearingDown = false;
};

// Holds one reference: copying retains, resetting or destroying releases, assigning retains
// the new object before it releases the old one.
template <class T>
class UIRefPtr {
 public:
  UIRefPtr() = default;
  UIRefPtr(T* object) : m_p(object) {  // NOLINT: taking a raw pointer retains it
    if (m_p) Hold(m_p);
  }
  UIRefPtr(const UIRefPtr& other) : UIRefPtr(other.m_p) {}
  template <class U>
  UIRefPtr(const UIRefPtr<U>& other) : UIRefPtr(other.get()) {}  // NOLINT
  UIRefPtr(UIRefPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ~UIRefPtr() { Reset(); }

  UIRefPtr& operator=(const UIRefPtr& other) { return *this = other.m_p; }
  UIRefPtr& operator=(UIRefPtr&& other) noexcept {
    if (this != &other) {
      Reset();
      m_p = std::exchange(other.m_p, nullptr);
    }
    return *this;
  }
  UIRefPtr& operator=(T* object) {
    if (object) Hold(object);
    T* old = std::exchange(m_p, object);
    if (old) Drop(old);
    return *this;
  }

  void Reset() {
    if (T* old = std::exchange(m_p, nullptr)) Drop(old);
  }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  bool operator==(const UIRefPtr& other) const { return m_p == other.m_p; }
  bool operator==(const T* other) const { return m_p == other; }

 private:
  // Through ReferenceObj, so a class with several bases counts through its view part.
  static void Hold(T* object) { static_cast<ReferenceObj*>(object)->Retain(); }
  static void Drop(T* object) { static_cast<ReferenceObj*>(object)->Release(); }
  T* m_p = nullptr;
};
