/*
 * Counts references; the last release runs Destroy and then deletes, and a flag keeps references
 * taken meanwhile from starting that again.
 */
#include <ui/reference_obj.h>

int ReferenceObj::Retain() { return ++m_count; }

int ReferenceObj::Release() {
  if (m_count == 1 && !m_tearingDown) {
    m_tearingDown = true;
    Destroy();
    delete this;
    return 0;
  }
  return --m_count;
}
