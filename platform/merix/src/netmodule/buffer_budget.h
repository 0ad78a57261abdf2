// The memory a server module's connections hold for replies that wait for their reader and for
// packages still arriving. Each connection holds a small allowance freely, so that the small
// packages of a seat or the console always get through; only what a connection holds beyond it
// is taken from the module's budget, and a connection that needs more once the budget is spent is
// closed. So the module holds at most the budget plus an allowance per connection.
#pragma once

#include <atomic>
#include <cstddef>

namespace merix_internal {

class BufferBudget {
 public:
  explicit BufferBudget(size_t bytes) : m_bytes(bytes) {}

  // From any thread: false, taking nothing, when fewer bytes are left.
  bool Take(size_t bytes);
  void Give(size_t bytes) { m_used.fetch_sub(bytes, std::memory_order_relaxed); }
  size_t Used() const { return m_used.load(std::memory_order_relaxed); }
  size_t Size() const { return m_bytes; }

 private:
  const size_t m_bytes;
  std::atomic<size_t> m_used{0};
};

// What one connection holds, with the part beyond its allowance taken from the budget.
class BufferAccount {
 public:
  static constexpr size_t kAllowance = 4 * 1024;

  explicit BufferAccount(BufferBudget& budget) : m_budget(budget) {}
  ~BufferAccount() { Hold(0); }
  BufferAccount(const BufferAccount&) = delete;
  BufferAccount& operator=(const BufferAccount&) = delete;

  // The bytes the connection holds now; false, changing nothing, when what it holds beyond the
  // allowance grew and the budget has no room for the growth.
  bool Hold(size_t bytes);
  // The part taken from the budget.
  size_t Charged() const { return m_charged; }

 private:
  BufferBudget& m_budget;
  size_t m_charged = 0;
};

}  // namespace merix_internal
