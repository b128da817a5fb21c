// COM on a thread and the objects CoCreateInstance makes: the codes of each call.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "win/win.h"
#include "winplat/testing.h"

namespace com_test {

namespace {

using winplat::testing::FreshMachine;

enum class Call { kApartment, kMultithreaded, kOle, kUninitialize, kOleUninitialize };

// Runs one call; the two uninitialize calls return nothing, so they report S_OK.
HRESULT Make(Call call) {
  switch (call) {
    case Call::kApartment:
      return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    case Call::kMultithreaded:
      return CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    case Call::kOle:
      return OleInitialize(nullptr);
    case Call::kUninitialize:
      CoUninitialize();
      return S_OK;
    case Call::kOleUninitialize:
      OleUninitialize();
      return S_OK;
  }
  return E_UNEXPECTED;
}

// Trace of the count: apartment, OLE and apartment take it to 3; the multithreaded call is refused
// and leaves it at 3; three ends bring it to 0, which frees the model; two multithreaded starts
// make 2, OLE is refused, two ends and OLE starts again at 1.
TEST(Com, InitializationCountsPerThread) {
  FreshMachine machine;
  struct Step {
    Call call;
    HRESULT result;
  } steps[] = {
      {Call::kUninitialize, S_OK},  // nothing to end: no harm
      {Call::kApartment, S_OK},
      {Call::kOle, S_FALSE},
      {Call::kApartment, S_FALSE},
      {Call::kMultithreaded, RPC_E_CHANGED_MODE},  // counts nothing
      {Call::kUninitialize, S_OK},
      {Call::kOleUninitialize, S_OK},
      {Call::kUninitialize, S_OK},
      {Call::kMultithreaded, S_OK},  // the model is free again
      {Call::kMultithreaded, S_FALSE},
      {Call::kOle, RPC_E_CHANGED_MODE},
      {Call::kUninitialize, S_OK},
      {Call::kUninitialize, S_OK},
      {Call::kOle, S_OK},
  };
  // The index streamed after a failure names the step.
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) EXPECT_EQ(Make(steps[i].call), steps[i].result) << i;

  // Another thread has an apartment of its own.
  HRESULT other = E_UNEXPECTED;
  // A new thread's apartment starts at 0, so the multithreaded model is accepted while this thread
  // is apartment-threaded.
  std::thread([&other] { other = CoInitializeEx(nullptr, COINIT_MULTITHREADED); }).join();
  EXPECT_EQ(other, S_OK);

  // A non-null reserved pointer is refused before the apartment is touched.
  EXPECT_EQ(CoInitializeEx(&other, COINIT_APARTMENTTHREADED), E_INVALIDARG);
  struct Fault {
    const char* call;
    DWORD code;
    HRESULT result;
  } faults[] = {{"OleInitialize", 0x8007000Eu, E_OUTOFMEMORY}, {"CoInitializeEx", ERROR_ACCESS_DENIED, E_ACCESSDENIED}};
  for (const Fault& f : faults) {
    // The fault is checked first in Initialize, so the call returns the fault's code whatever the
    // apartment holds.
    winplat::Faults().Add(f.call, f.code, 1);
    EXPECT_EQ(std::string(f.call) == "OleInitialize" ? OleInitialize(nullptr)
                                                     : CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED),
              f.result)
        << f.call;
  }
}

// The first machine leaves OLE started; the second must find this thread uninitialized and free to
// pick the multithreaded model.
TEST(Com, ANewMachineStartsUninitialized) {
  {
    FreshMachine first;
    EXPECT_EQ(OleInitialize(nullptr), S_OK);
  }
  FreshMachine second;
  // Non-null before the call, to show a failing call still clears it.
  void* object = &second;
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
}

TEST(Com, CreateInstanceCodes) {
  FreshMachine machine;
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  const IID other = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  // A live object, used as the aggregation outer and as a non-null start for each out pointer.
  IUnknown* outer = nullptr;
  ASSERT_EQ(
      CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&outer)),
      S_OK);
  struct Case {
    const char* name;
    const CLSID& clsid;
    IUnknown* outer;
    DWORD context;
    const IID& iid;
    HRESULT result;
  } cases[] = {
      {"shell link", CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, S_OK},
      {"persist file", CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER | 0x4, IID_IPersistFile, S_OK},
      {"unknown class", other, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"local server only", CLSID_ShellLink, nullptr, 0x4, IID_IUnknown, REGDB_E_CLASSNOTREG},
      {"aggregation", CLSID_ShellLink, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, CLASS_E_NOAGGREGATION},
      {"unknown interface", CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, other, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    IUnknown* object = outer;
    EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, c.context, c.iid, reinterpret_cast<void**>(&object)), c.result)
        << c.name;
    // Success exactly when an object came back; Release to 0 shows it was handed out with one
    // reference.
    EXPECT_EQ(object != nullptr, SUCCEEDED(c.result)) << c.name;
    if (object) {
      EXPECT_EQ(object->Release(), 0u) << c.name;
    }
  }
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);

  // A fault's code as the HRESULT: taken as it is, or a Windows error made one.
  struct Fault {
    DWORD code;
    HRESULT result;
  } faults[] = {{0x80004005u, E_FAIL}, {ERROR_NOT_ENOUGH_MEMORY, static_cast<HRESULT>(0x80070008u)}};
  for (const Fault& f : faults) {
    // The fault's argument is the class's GUID text, as CoCreateInstance passes it through
    // GuidText.
    winplat::Faults().Add("CoCreateInstance", f.code, 1, "{00021401-0000-0000-C000-000000000046}");
    IUnknown* object = outer;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              f.result);
    // The out pointer was cleared before the fault check.
    EXPECT_EQ(object, nullptr);
  }
  // outer came from one create and was never AddRef'd, so this Release ends it.
  EXPECT_EQ(outer->Release(), 0u);
  CoUninitialize();
}

TEST(Com, QueryInterfaceAnswersItsThreeInterfaces) {
  FreshMachine machine;
  ASSERT_EQ(OleInitialize(nullptr), S_OK);
  IShellLinkA* link = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                             reinterpret_cast<void**>(&link)),
            S_OK);
  IPersistFile* file = nullptr;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  // One identity: IUnknown from either interface is the same pointer.
  IUnknown* fromLink = nullptr;
  IUnknown* fromFile = nullptr;
  EXPECT_EQ(link->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromLink)), S_OK);
  EXPECT_EQ(file->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromFile)), S_OK);
  EXPECT_EQ(fromLink, fromFile);
  IShellLinkA* back = nullptr;
  EXPECT_EQ(file->QueryInterface(IID_IShellLinkA, reinterpret_cast<void**>(&back)), S_OK);
  // Asked through IPersistFile, IShellLinkA gives back the very pointer first created.
  EXPECT_EQ(back, link);

  const IID persist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};  // IPersist
  void* none = link;
  // IPersist is not one of the three, so the call fails and clears the out pointer.
  EXPECT_EQ(link->QueryInterface(persist, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(link->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  // Five references now; the object goes with the last.
  EXPECT_EQ(link->AddRef(), 6u);
  for (ULONG left : {5u, 4u, 3u, 2u, 1u}) EXPECT_EQ(link->Release(), left);
  EXPECT_EQ(file->Release(), 0u);
  OleUninitialize();
}

}  // namespace

}  // namespace com_test
