// ThreadObject, ScopeGuard and the window-text helper.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "winplat/testing.h"
#include "zizer/scope_guard.h"
#include "zizer/thread_object.h"
#include "zizer/window/window_text.h"

namespace thread_object_test {

namespace {

// Returns the message of a ThreadErr only. Other exceptions propagate.
std::string Caught(const std::function<void()>& action) {
  try {
    action();
  } catch (const ThreadErr& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// A job that records what happens to it; its body is a function of the test.
class Job : public ThreadObject {
 public:
  // The log is held by reference and the destructor writes "deleted" into it, so the log must
  // outlive the job.
  Job(std::vector<std::string>& log, std::function<void(Job&)> body) : log(log), m_body(std::move(body)) {}
  ~Job() override { log.push_back("deleted"); }
  void OnStart() override { log.push_back("start"); }
  void Run() override {
    // A zero-timeout wait on the done event records whether it is signalled while the body runs.
    log.push_back("run, done event " + std::to_string(WaitForSingleObject(DoneEvent(), 0)));
    m_body(*this);
  }
  void OnEnd() override {
    log.push_back(std::string("end, running ") + (IsRunning() ? "yes" : "no"));
    // Throws so the tests show that StartThreadImpl drops exceptions from OnEnd.
    throw std::runtime_error("dropped");
  }
  void Start() override { StartThreadImpl(*this); }

  std::vector<std::string>& log;

 private:
  std::function<void(Job&)> m_body;
};

TEST(ThreadObject, RunsTheBodyOnTheCallingThread) {
  winplat::testing::FreshMachine machine;
  struct Case {
    const char* name;
    std::function<void(Job&)> body;
    const char* recorded;  // what the body left in the log, if anything
  } cases[] = {
      {"plain", [](Job&) {}, nullptr},
      {"throws", [](Job&) { throw std::runtime_error("lost"); }, nullptr},
      {"re-enters", [](Job& job) { job.log.push_back(Caught([&] { job.Start(); })); },
       "StartThreadImpl(): the thread is already running"},
      {"checks",
       [](Job& job) { job.log.push_back(Caught([&] { job.CheckNotRunning("ResolveHostName::SetHost()"); })); },
       "ResolveHostName::SetHost(): thread is running"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    Job* job = new Job(log, c.body);
    // This keeps the job alive after StartThreadImpl releases its own reference, which is why
    // References() is back to 1 afterwards.
    job->AddRef();  // the owner's reference
    EXPECT_EQ(StartThreadImpl(*job), 0u);
    // The expected order is start, the run entry, then whatever the body recorded. "end, running
    // yes" shows the flag is still set during OnEnd.
    std::vector<std::string> expected = {"start", "run, done event 258"};
    if (c.recorded) expected.push_back(c.recorded);
    expected.push_back("end, running yes");
    EXPECT_EQ(log, expected) << c.name;
    EXPECT_FALSE(job->IsRunning()) << c.name;
    EXPECT_EQ(job->References(), 1) << c.name;
    EXPECT_EQ(WaitForSingleObject(job->DoneEvent(), 0), WAIT_OBJECT_0) << c.name;
    EXPECT_EQ(Caught([&] { job->CheckNotRunning("ResolveHostName::GetErrorCode()"); }), "(nothing thrown)");
    // Dropping the owner's reference takes the count to 0, which deletes the job and logs
    // "deleted".
    job->Release();
    EXPECT_EQ(log.back(), "deleted") << c.name;
  }
}

// With no AddRef the count goes from 0 to 1 inside StartThreadImpl and back to 0 at its Release,
// so the job is deleted before Start returns.
TEST(ThreadObject, AJobWithoutOtherHoldersIsDeletedWhenItEnds) {
  winplat::testing::FreshMachine machine;
  std::vector<std::string> log;
  Job* job = new Job(log, [](Job&) {});
  job->Start();
  EXPECT_EQ(log.back(), "deleted");
}

TEST(ThreadObject, CreateEventFailure) {
  winplat::testing::FreshMachine machine;
  // Fails the constructor's one CreateEventA call, so ThreadObject throws before any job member
  // exists.
  winplat::Faults().Add("CreateEventA", ERROR_NOT_ENOUGH_MEMORY, 1);
  std::vector<std::string> log;
  EXPECT_EQ(Caught([&] { Job job(log, [](Job&) {}); }),
            "ThreadObject: CreateEvent() failed - Windows error 8: Not enough storage is available to process this "
            "command.");
  EXPECT_EQ(ThreadErr("").what(), std::string());
}

int g_cleanups = 0;
BOOL WINAPI CountCleanup(void* argument) {
  // The argument carries an integer in the pointer, which is added to the counter: 5 per run.
  g_cleanups += static_cast<int>(reinterpret_cast<intptr_t>(argument));
  return TRUE;
}
BOOL WINAPI ThrowingCleanup(void*) { throw std::runtime_error("cleanup failed"); }

struct Counted {
  virtual ~Counted() { ++g_cleanups; }
};

TEST(ScopeGuard, RunsUnlessDismissedAndSwallowsFailures) {
  g_cleanups = 0;
  { ScopeGuard<void*> guard(&CountCleanup, reinterpret_cast<void*>(intptr_t{5})); }
  EXPECT_EQ(g_cleanups, 5);
  {
    ScopeGuard<void*> guard(&CountCleanup, reinterpret_cast<void*>(intptr_t{5}));
    guard.Dismiss();
  }
  EXPECT_EQ(g_cleanups, 5);
  // The cleanup throws, and the guard's destructor swallows it.
  EXPECT_NO_THROW({ ScopeGuard<void*> guard(&ThrowingCleanup, nullptr); });
  {
    // With no function given, the guard deletes its pointer: the owned Counted adds 1 (5 + 1 = 6),
    // and the null guard adds nothing.
    ScopeGuard<Counted*> owner(new Counted);
    ScopeGuard<Counted*> empty(static_cast<Counted*>(nullptr));
  }
  EXPECT_EQ(g_cleanups, 6);
}

TEST(WindowText, NoWindowHasText) {
  winplat::testing::FreshMachine machine;
  // The handle names no window on the fresh machine. The result is empty text, still tagged with
  // code page 1252.
  CodePageText text = WindowTextToCodePageText(reinterpret_cast<HWND>(0x10010));
  EXPECT_EQ(text.Str(), "");
  EXPECT_EQ(text.GetCodePage(), 1252u);
  CodePageText kept("kept", kTextAll, 1252);
  // Returns false and leaves the target's text untouched.
  EXPECT_FALSE(GetWindowTextString(reinterpret_cast<HWND>(0x10010), kept));
  EXPECT_EQ(kept.Str(), "kept");
}

}  // namespace

}  // namespace thread_object_test
