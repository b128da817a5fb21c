#pragma once
// The host descriptors a demo program's channels may hold. Every socket (and
// the event of a connect under way) is one of the process's descriptors,
// shared by all its connections; a channel takes its descriptors from one
// budget, which leaves a reserve free for accepting connections and loading
// a login's key files, so that one connection's channels never lock the
// others out.

#include <cstddef>
#include <mutex>

namespace demo {

class DescriptorBudget {
 public:
  // What a part of the budget holds; given back with the object.
  class Share {
   public:
    Share() = default;
    Share(Share&& other) noexcept;
    Share& operator=(Share&& other) noexcept;
    ~Share();
    explicit operator bool() const { return m_budget != nullptr; }
    // Gives back all but `keep` of the share.
    void Keep(std::size_t keep);

   private:
    friend class DescriptorBudget;
    Share(DescriptorBudget* budget, std::size_t count) : m_budget(budget), m_count(count) {}
    DescriptorBudget* m_budget = nullptr;
    std::size_t m_count = 0;
  };

  // The process's budget: unbounded until Limit.
  static DescriptorBudget& Process();

  // Raises the process's soft descriptor limit to its hard one, then bounds
  // the budget to what that limit leaves beyond the descriptors open now and
  // `reserve` more.
  void KeepFree(std::size_t reserve);
  // At most `capacity` held at once from now on.
  void Limit(std::size_t capacity);
  // A share of `count`, or an empty one when that would pass the capacity.
  Share Take(std::size_t count);
  std::size_t Held() const;

 private:
  void Give(std::size_t count);

  mutable std::mutex m_mutex;
  std::size_t m_capacity = static_cast<std::size_t>(-1);
  std::size_t m_held = 0;
};

}  // namespace demo
