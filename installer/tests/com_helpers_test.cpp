// The installer's COM holders over the layer's COM: results, texts, creation, queries
// and the references they hold.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "installer/com_helpers.h"
#include "win/shell.h"
#include "win/win.h"
#include "winplat/com.h"
#include "winplat/testing.h"

namespace com_helpers_test {

namespace {

using winplat::testing::FreshMachine;
using namespace RUDuv;

// {51A7E0C0-1D2B-4C3D-9E8F-0A1B2C3D4E5F}: a class only these tests serve.
const CLSID kTestClass = {0x51A7E0C0, 0x1D2B, 0x4C3D, {0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}};
// {51A7E0C1-1D2B-4C3D-9E8F-0A1B2C3D4E5F}: an interface nothing answers.
const IID kOtherInterface = {0x51A7E0C1, 0x1D2B, 0x4C3D, {0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}};

// Converts through the ANSI code page, so the tests compare narrow texts.
std::string Narrow(const Utf16Text& text) { return CodePageText(text, GetACP()).Str(); }

// An object that counts its references and can misbehave: a failing QueryInterface
// that still hands out a pointer.
struct Counted : public IUnknown {
  // Starts at 1 for the test's own reference; since Release never frees, the count alone tells
  // what each holder took and gave back.
  int references = 1;
  HRESULT queryResult = S_OK;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
    *object = this;
    if (SUCCEEDED(queryResult)) ++references;
    return queryResult;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
};

// The test class hands out `object` (one more reference on success) with `result`.
void Serve(Counted& object, HRESULT result) {
  // The factory captures the object by reference and, like Counted, hands out the pointer whatever
  // the result.
  winplat::RegisterComClass(kTestClass, [&object, result](REFIID, void** out) {
    *out = &object;
    if (SUCCEEDED(result)) ++object.references;
    return result;
  });
}

// Known codes give a sentence; others, including REGDB_E_CLASSNOTREG, 2 and a Windows error in
// HRESULT form, give an empty text, and the free function and the ComResult method agree on each.
TEST(ComErrorText, EveryCodeOfTheTable) {
  struct Row {
    HRESULT code;
    const char* text;
  } rows[] = {
      {S_OK, "Success."},
      {S_FALSE, "Partial success."},
      {E_NOINTERFACE, "Interface not supported error."},
      {E_POINTER, "Pointer not valid error."},
      {E_ABORT, "Operation aborted error."},
      {E_FAIL, "Unspecified error."},
      {E_UNEXPECTED, "Catastrophic failure error."},
      {MK_E_NOOBJECT, "The object identified by this moniker could not be found."},
      {E_ACCESSDENIED, "General access denied error."},
      {E_HANDLE, "Handle not valid error."},
      {E_INVALIDARG, "One or more arguments are not valid error."},
      {E_OUTOFMEMORY, "Out of memory error."},
      {REGDB_E_CLASSNOTREG, ""},
      {2, ""},
      {static_cast<HRESULT>(0x80070002u), ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Narrow(ComErrorText(row.code)), row.text) << std::hex << row.code;
    EXPECT_EQ(Narrow(ComResult(row.code).ErrorText()), row.text) << std::hex << row.code;
  }
}

// A result without a source, as the base describes one.
class Sourceless : public ComResult {
 public:
  using ComResult::ComResult;
  // With an empty source name, the text reads "error code:" where the base writes "COM error:".
  Utf16Text SourceName() const override { return Utf16Text(); }
};

TEST(ComResult, TextsOfSuccessAndFailure) {
  // A fresh holder counts as a success, with an empty call name before " succeeded.".
  ComResult fresh;
  EXPECT_TRUE(fresh.Succeeded());
  EXPECT_EQ(Narrow(fresh.Text()), " succeeded.");

  // Success goes by the sign of the code: 0x7FFFFFFF succeeds and 0x80000000 fails. A failure's
  // text gives the call, the code in signed decimal (E_FAIL, 0x80004005, is -2147467259) and then
  // its error text only when there is one.
  struct Case {
    HRESULT code;
    bool succeeded;
    const char* text;
  } cases[] = {
      {S_OK, true, "Call() succeeded."},
      {S_FALSE, true, "Call() succeeded."},
      {0x7FFFFFFF, true, "Call() succeeded."},
      {E_FAIL, false, "Call() failed: COM error: -2147467259: Unspecified error."},
      {E_NOINTERFACE, false, "Call() failed: COM error: -2147467262: Interface not supported error."},
      {REGDB_E_CLASSNOTREG, false, "Call() failed: COM error: -2147221164."},
      {static_cast<HRESULT>(0x80000000u), false, "Call() failed: COM error: -2147483648."},
  };
  for (const Case& c : cases) {
    ComResult result;
    result.SetResult(Utf16Text(u"Call()"), c.code);
    EXPECT_EQ(result.Succeeded(), c.succeeded) << c.text;
    EXPECT_EQ(result.Failed(), !c.succeeded) << c.text;
    EXPECT_EQ(result.Result(), c.code);
    EXPECT_EQ(Narrow(result.Text()), c.text);
  }
  // Even for S_FALSE, a success, Describe gives the failure form with an empty call name.
  EXPECT_EQ(Narrow(ComResult(S_FALSE).Describe()), " failed: COM error: 1: Partial success.");

  Sourceless plain(E_FAIL);
  plain.SetResult(Utf16Text(u"Call()"), E_FAIL);
  EXPECT_EQ(Narrow(plain.Text()), "Call() failed: error code: -2147467259: Unspecified error.");
}

TEST(ComException, CarriesTheFailedCall) {
  ComResult result;
  result.SetResult(Utf16Text(u"CoCreateInstance()"), E_ACCESSDENIED);
  try {
    // The exception's message is the holder's text; it is caught as TException and then cast back
    // to reach its code, call name and error text.
    throw ComException(result);
  } catch (const TException& e) {
    EXPECT_STREQ(e.what(), "CoCreateInstance() failed: COM error: -2147024891: General access denied error.");
    const auto& com = dynamic_cast<const ComException&>(e);
    EXPECT_EQ(com.GetCode(), E_ACCESSDENIED);
    EXPECT_EQ(com.CallName().Str(), u"CoCreateInstance()");
    EXPECT_EQ(com.GetErrorTextA().Str(), "General access denied error.");
  }
  // The holder keeps its state after throwing.
  EXPECT_EQ(result.Result(), E_ACCESSDENIED);
}

// The text and code of the ComException `body` throws; "" when none.
struct Thrown {
  // The fields stay empty, and the code stays S_OK, when the body returns normally; other
  // exceptions are not caught here.
  std::string what;
  HRESULT code = S_OK;
  std::string errorText;
};
template <class Body>
Thrown Catch(Body body) {
  Thrown out;
  try {
    body();
  } catch (const ComException& e) {
    out = {e.what(), e.GetCode(), e.GetErrorTextA().Str()};
  }
  return out;
}

TEST(ComPtr, FailedCreationsThrow) {
  FreshMachine machine;
  ComInit init;
  ASSERT_EQ(init.Start(), S_OK);
  // No class is registered under this CLSID, so the code has no error text and the message ends
  // after the number.
  const CLSID unknown = {0x51A7E0FF, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
  Thrown missing = Catch([&] { ComPtr<IUnknown> p(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown); });
  EXPECT_EQ(missing.what, "CoCreateInstance() failed: COM error: -2147221164.");
  EXPECT_EQ(missing.code, REGDB_E_CLASSNOTREG);
  EXPECT_EQ(missing.errorText, "");

  // Makes CoCreateInstance fail with E_FAIL.
  winplat::Faults().Add("CoCreateInstance", static_cast<DWORD>(E_FAIL), 1);
  Thrown injected =
      Catch([] { ComPtr<IShellLinkA> p(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA); });
  EXPECT_EQ(injected.what, "CoCreateInstance() failed: COM error: -2147467259: Unspecified error.");
  EXPECT_EQ(injected.errorText, "Unspecified error.");

  // A failing class that still hands out a pointer: the holder drops it unreleased.
  Counted object;
  Serve(object, E_OUTOFMEMORY);
  Thrown refused = Catch([] { ComPtr<IUnknown> p(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown); });
  EXPECT_EQ(refused.what, "CoCreateInstance() failed: COM error: -2147024882: Out of memory error.");
  // The factory added no reference on failure and the holder released none, so the count is
  // unchanged.
  EXPECT_EQ(object.references, 1);
}

TEST(ComPtr, HoldsOneReferenceAndQueriesWithoutThrowing) {
  FreshMachine machine;
  ComInit init;
  ASSERT_EQ(init.Start(), S_OK);
  Counted object;
  Serve(object, S_OK);
  {
    ComPtr<IUnknown> created(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown);
    EXPECT_TRUE(created.Succeeded());
    EXPECT_EQ(Narrow(created.Text()), "CoCreateInstance() succeeded.");
    EXPECT_EQ(created.Get(), &object);
    // The factory's reference is the holder's only one.
    EXPECT_EQ(object.references, 2);
    {
      ComPtr<IUnknown> queried(created, IID_IUnknown);
      EXPECT_TRUE(queried.Succeeded());
      // The query holder takes a reference of its own and gives it back when it goes out of scope.
      EXPECT_EQ(object.references, 3);
    }
    EXPECT_EQ(object.references, 2);

    object.queryResult = E_NOINTERFACE;  // and still a pointer
    {
      ComPtr<IUnknown> refused(created, kOtherInterface);
      EXPECT_TRUE(refused.Failed());
      // The failing query handed out a pointer, yet the holder keeps null and releases nothing, so
      // the count stays at 2.
      EXPECT_EQ(refused.Get(), nullptr);
      // The signed value of E_NOINTERFACE (0x80004002).
      EXPECT_EQ(static_cast<HRESULT>(refused.GetCode()), -2147467262);
      EXPECT_EQ(Narrow(refused.ErrorText()), "Interface not supported error.");
      EXPECT_EQ(Narrow(refused.CallName()), "QueryInterface()");
    }
    EXPECT_EQ(object.references, 2);

    // From a holder that holds nothing: E_POINTER, no call through a null pointer.
    ComPtr<IUnknown> empty(created, kOtherInterface);
    ComPtr<IUnknown> nothing(empty, IID_IUnknown);
    EXPECT_EQ(nothing.Result(), E_POINTER);
    EXPECT_EQ(nothing.Get(), nullptr);
  }
  // Every holder gave back exactly what it took, leaving the test's own reference.
  EXPECT_EQ(object.references, 1);
}

// The shortcut's order: COM started, the link, its IPersistFile, released before COM
// ends.
TEST(ComPtr, TheShellLinkSavedThroughIPersistFile) {
  FreshMachine machine;
  {
    ComInit init;
    ASSERT_EQ(init.Start(), S_OK);
    EXPECT_EQ(Narrow(init.Text()), "CoInitializeEx() succeeded.");
    ComPtr<IShellLinkA> link(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA);
    ASSERT_NE(link.Get(), nullptr);
    EXPECT_EQ(link->SetPath("C:\\Program Files\\T\\pelmoth.exe"), S_OK);
    ComPtr<IPersistFile> file(link, IID_IPersistFile);
    ASSERT_TRUE(file.Succeeded());
    EXPECT_EQ(file->Save(u"C:\\T.lnk", TRUE), S_OK);
    // 0x80070003 is Windows error 3 in HRESULT form; SaveFailure in the shortcut step reports such
    // a code through its low 16 bits as a Windows error.
    EXPECT_EQ(file->Save(u"C:\\Missing\\T.lnk", TRUE), static_cast<HRESULT>(0x80070003u));
  }
  // The link saved inside the scope stays on disk after the holders are gone.
  EXPECT_NE(GetFileAttributesA("C:\\T.lnk"), INVALID_FILE_ATTRIBUTES);
  // COM ended with the holder.
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            CO_E_NOTINITIALIZED);
}

// A start that fails leaves the thread's COM as it was; each one that succeeds is
// ended once.
TEST(ComInit, EndsOnlyWhatItStarted) {
  FreshMachine machine;
  // A thread of its own keeps the COM state of the test's thread untouched.
  std::thread([] {
    // COM counts as started when CoCreateInstance returns anything but CO_E_NOTINITIALIZED; any
    // object created is released at once.
    auto initialized = [] {
      void* object = nullptr;
      HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);
      if (object != nullptr) static_cast<IUnknown*>(object)->Release();
      return result != CO_E_NOTINITIALIZED;
    };
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
      ComInit other;
      // The thread is already multithreaded, so this start fails with RPC_E_CHANGED_MODE; "unused"
      // is never started at all.
      EXPECT_EQ(other.Start(), RPC_E_CHANGED_MODE);
      EXPECT_TRUE(other.Failed());
      ComInit unused;
    }
    // Neither holder ended COM, so one CoUninitialize is still needed, and it is enough.
    EXPECT_TRUE(initialized());
    CoUninitialize();
    EXPECT_FALSE(initialized());

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    {
      ComInit again;
      // S_FALSE means COM was already started on the thread; the text still reads as a success,
      // and the holder's end balances only its own start, so one more CoUninitialize ends COM.
      EXPECT_EQ(again.Start(), S_FALSE);
      EXPECT_EQ(Narrow(again.Text()), "CoInitializeEx() succeeded.");
    }
    EXPECT_TRUE(initialized());
    CoUninitialize();
    EXPECT_FALSE(initialized());
  }).join();

  // The injected Windows error ERROR_ACCESS_DENIED comes back as E_ACCESSDENIED, -2147024891 in
  // signed decimal.
  winplat::Faults().Add("CoInitializeEx", ERROR_ACCESS_DENIED, 1);
  ComInit refused;
  EXPECT_EQ(refused.Start(), E_ACCESSDENIED);
  EXPECT_EQ(Narrow(refused.Text()), "CoInitializeEx() failed: COM error: -2147024891: General access denied error.");
}

}  // namespace

}  // namespace com_helpers_test
