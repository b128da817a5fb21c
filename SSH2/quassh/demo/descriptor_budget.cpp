#include "SSH2/quassh/demo/descriptor_budget.h"

#include <sys/resource.h>

#include <filesystem>
#include <utility>

namespace demo {

namespace {

// The soft limit, raised to the hard one where it was lower.
std::size_t RaiseLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(limit.rlim_cur);
}

std::size_t OpenNow() {
  std::error_code error;
  std::size_t count = 0;
  for (std::filesystem::directory_iterator i("/proc/self/fd", error), end; !error && i != end; i.increment(error))
    ++count;
  return count;
}

}  // namespace

DescriptorBudget::Share::Share(Share&& other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_count(std::exchange(other.m_count, 0)) {}

DescriptorBudget::Share& DescriptorBudget::Share::operator=(Share&& other) noexcept {
  if (this != &other) {
    Keep(0);
    m_budget = std::exchange(other.m_budget, nullptr);
    m_count = std::exchange(other.m_count, 0);
  }
  return *this;
}

DescriptorBudget::Share::~Share() { Keep(0); }

void DescriptorBudget::Share::Keep(std::size_t keep) {
  if (!m_budget || keep >= m_count) return;
  m_budget->Give(m_count - keep);
  m_count = keep;
  if (keep == 0) m_budget = nullptr;
}

DescriptorBudget& DescriptorBudget::Process() {
  static DescriptorBudget budget;
  return budget;
}

void DescriptorBudget::KeepFree(std::size_t reserve) {
  const std::size_t limit = RaiseLimit();
  const std::size_t kept = OpenNow() + reserve;
  Limit(limit > kept ? limit - kept : 0);
}

void DescriptorBudget::Limit(std::size_t capacity) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_capacity = capacity;
}

DescriptorBudget::Share DescriptorBudget::Take(std::size_t count) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (count > m_capacity || m_held > m_capacity - count) return Share();
  m_held += count;
  return Share(this, count);
}

std::size_t DescriptorBudget::Held() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return m_held;
}

void DescriptorBudget::Give(std::size_t count) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_held -= count;
}

}  // namespace demo
