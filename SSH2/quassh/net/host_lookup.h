#pragma once
// Host-name lookup jobs: a thread object whose body resolves one name to its IPv4
// addresses (ResolveHostName) or one IPv4 address to the host's names
// (ResolveHostAddress). The body never throws: it records the results, or an error
// code with a description. Results are read after the job's done event; reading them
// while the body runs raises ThreadErr "<operation>: thread is running".

#include <cstdint>
#include <string>
#include <vector>

#include "zizer/thread_object.h"

namespace SSH {

class ResolveHostName : public ThreadObject {
 public:
  void SetHost(const std::string& host);

  bool Succeeded() const;
  // The IPv4 addresses in network order, in the order the lookup gave them.
  const std::vector<std::uint32_t>& GetAddresses() const;
  // A Winsock code, or E_FAIL.
  std::uint32_t GetErrorCode() const;
  std::string GetErrorDesc() const;

  void Run() override;
  void Start() override { StartThreadImpl(*this); }

 private:
  std::string m_host;
  bool m_succeeded = false;
  std::uint32_t m_errorCode = 0;
  std::string m_errorDesc;
  std::vector<std::uint32_t> m_addresses;
};

class ResolveHostAddress : public ThreadObject {
 public:
  // The IPv4 address in network order.
  void SetAddress(std::uint32_t address);

  bool Succeeded() const;
  // The official name first, then each alias.
  const std::vector<std::string>& GetNames() const;
  std::uint32_t GetErrorCode() const;
  std::string GetErrorDesc() const;

  void Run() override;
  void Start() override { StartThreadImpl(*this); }

 private:
  std::uint32_t m_address = 0;
  bool m_succeeded = false;
  std::uint32_t m_errorCode = 0;
  std::string m_errorDesc;
  std::vector<std::string> m_names;
};

// A counted reference to a job: taking one adds to the job's count, dropping it
// subtracts and deletes the job at zero, so whichever of the holder and the running
// body lets go last deletes it.
template <class Job>
class JobRef {
 public:
  JobRef() = default;
  // Takes the first reference to a new job.
  explicit JobRef(Job* job) : m_job(job) {
    if (m_job) m_job->AddRef();
  }
  JobRef(const JobRef&) = delete;
  JobRef& operator=(const JobRef&) = delete;
  ~JobRef() { Reset(nullptr); }

  // Takes the new reference first, then drops the old one.
  void Reset(Job* job) {
    if (job) job->AddRef();
    Job* old = m_job;
    m_job = job;
    if (old) old->Release();
  }

  Job* get() const { return m_job; }
  Job* operator->() const { return m_job; }
  explicit operator bool() const { return m_job != nullptr; }

 private:
  Job* m_job = nullptr;
};

}  // namespace SSH
